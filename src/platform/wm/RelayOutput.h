#pragma once

#include <memory>
#include <optional>

#include "platform/relay/IcecastRelay.h"
#include "platform/wm/WebmStream.h"
#include "platform/wm/WriterOutput.h"

namespace vantora::wm {

// The browser stream pushed to an Icecast mount for as long as the writer
// runs, whoever watches. An unreachable server never stops the broadcast:
// the relay keeps trying. The connection lasts as long as the output.
class RelayOutput : public WriterOutput {
 public:
  explicit RelayOutput(relay::IcecastTarget target);
  ~RelayOutput() override;

  MediaResult Join(const WriterTaps& taps) override;
  // Stops taking the stream; the connection stays until the output goes.
  void Leave() override;
  bool Delivering() const override { return false; }

  // The relay's state while it runs.
  std::optional<relay::RelayStatus> Status() const;

 private:
  const relay::IcecastTarget target_;
  std::shared_ptr<relay::IcecastRelay> relay_;
  WebmStream::Subscription subscription_;
};

}  // namespace vantora::wm
