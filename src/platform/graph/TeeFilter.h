#pragma once

#include <map>
#include <memory>

#include "platform/graph/BinFilter.h"

namespace vantora::detail {

// The infinite pin tee: one input, and always one free output more than are
// connected. Every connected output starts with its own bounded queue, so a
// slow branch never holds up the others; in a live graph the queues drop
// their oldest data instead of blocking.
class TeeFilter : public BinFilter {
 public:
  TeeFilter() : BinFilter(QStringLiteral("Infinite Pin Tee Filter")) {}

  MediaResult PrepareConnect(Pin& pin) override;
  void PinConnected(Pin& pin) override;
  void PinDisconnected(Pin& pin) override;
  void PrepareRun(bool graphIsLive) override;

 protected:
  void Build() override;

 private:
  void AddFreeOutput();
  MediaType OutputType() const;

  gst::ElementRef tee_;
  PinPtr input_;
  int nextOutput_ = 1;
  std::map<const Pin*, std::unique_ptr<PinBranch>> branches_;
};

}  // namespace vantora::detail
