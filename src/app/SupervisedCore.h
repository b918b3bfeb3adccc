#pragma once

#include "app/SupervisedSource.h"

namespace vantora {

class SourceCore;

// A core watched by the supervisor: its network output, relay and file are
// the ones the core loaded for its broadcast.
class SupervisedCore final : public SupervisedSource {
 public:
  explicit SupervisedCore(SourceCore& core);

  std::optional<BroadcastFailure> StartBroadcast() override;
  bool IsBroadcasting() const override;
  int ConnectionCount() override;
  int Port() const override;
  int ClientLimit() const override;
  bool FileIsGone() const override;
  std::optional<QString> RelayAddress() const override;
  std::optional<QString> RtmpAddress() const override;

 private:
  SourceCore& core_;
};

}  // namespace vantora
