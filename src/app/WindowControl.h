#pragma once

#include <optional>

#include "control/ControlHooks.h"
#include "control/ControlService.h"
#include "settings/ControlSetting.h"

namespace vantora {

class TVantora_Main;

// The control interface of the main window's session: a session loaded
// remotely replaces the window's as opening a session file does.
class WindowControl final : public ControlHooks {
 public:
  explicit WindowControl(TVantora_Main& window);

  // Listens as the store's setting says, or at `address` when given; a
  // failure is logged and the window runs without it.
  void Start(const std::optional<ControlSetting>& address);

  // The window keeps no broadcast on by itself: nothing to hold.
  void BroadcastHeld(int, bool) override {}
  std::optional<QString> LoadSession(const QString& path) override;

 private:
  TVantora_Main& window_;
  ControlService service_;
};

}  // namespace vantora
