#pragma once

#include <functional>
#include <memory>

#include "session/SessionSource.h"

namespace vantora {

class ConfigStore;
class UserPrompts;

// A session's source backed by its core.
class CoreSource final : public SessionSource {
 public:
  explicit CoreSource(std::unique_ptr<SourceCore> core);

  SourceKind Kind() const override { return core_->Kind(); }
  void Init() override { core_->Init(); }
  void HaltBroadcast() override { core_->HaltBroadcast(); }
  void ClearGraph() override;
  bool Broadcasting() const override { return core_->Broadcasting(); }
  int ConnectionCount() override { return core_->ConnectionCount(); }
  std::vector<wm::StreamClientInfo> Clients() const override { return core_->Clients(); }
  QString RelayStateText() const override { return core_->RelayStateText(); }
  SourceCore* Core() override { return core_.get(); }

 private:
  std::unique_ptr<SourceCore> core_;
};

using SourceFactory = std::function<std::unique_ptr<SessionSource>(int sourceNumber, SourceKind kind)>;

// Makes the program's sources on `store`. `previewShown` false: nobody
// watches them (the run without a window).
SourceFactory CoreSourceFactory(ConfigStore& store, UserPrompts& prompts, bool previewShown);

}  // namespace vantora
