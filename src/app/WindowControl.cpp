#include "app/WindowControl.h"

#include "app/VantoraMain.h"
#include "common/Log.h"
#include "config/ConfigLocation.h"
#include "config/Keys.h"
#include "session/SourceSession.h"

namespace vantora {

WindowControl::WindowControl(TVantora_Main& window) : window_(window), service_(window.Session(), *this) {}

void WindowControl::Start(const std::optional<ControlSetting>& address) {
  const ControlSetting setting = address ? *address : ReadControlSetting(window_.Store());
  if (!setting.enabled) return;
  if (const std::optional<QString> error = service_.Start(setting, ConfigFolder()))
    WriteLog(QStringLiteral("Err - The control interface is off: ") + *error);
}

std::optional<QString> WindowControl::LoadSession(const QString& path) {
  // Read first, so that a file that cannot be read leaves the running
  // sources alone and no error box waits for an operator who is not there.
  if (const std::optional<QString> error = window_.Session().ImportFile(path).error) return error;
  for (int n = 1; n <= keys::MaxMediaSources; ++n) window_.DeleteMediaSource(n);
  if (!window_.OpenSession(path)) return QStringLiteral("the session file %1 cannot be read").arg(path);
  return std::nullopt;
}

}  // namespace vantora
