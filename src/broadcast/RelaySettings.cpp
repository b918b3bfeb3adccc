/*
 * Turns stored relay settings into the target the Icecast relay connects to, and the relay's
 * reported state into text.
 */
#include "broadcast/RelaySettings.h"

namespace vantora {

relay::IcecastTarget RelayTargetOf(const RelaySettings& s, const QString& title, const QString& description) {
  relay::IcecastTarget t;
  t.host = s.server.toStdString();
  t.port = s.port;
  // The mount gets a leading slash when it has none: "live" becomes "/live", "/live" stays, and an
  // empty mount becomes "/".
  t.mount = (s.mount.startsWith(QLatin1Char('/')) ? s.mount : QLatin1Char('/') + s.mount).toStdString();
  t.user = s.user.toStdString();
  t.password = s.password.toStdString();
  t.name = title.toStdString();
  t.description = description.toStdString();
  t.isPublic = s.isPublic;
  return t;
}

QString RelayStatusText(const relay::RelayStatus& status) {
  switch (status.state) {
    case relay::RelayState::Connecting:
      return QStringLiteral("relay connecting");
    case relay::RelayState::Live:
      return QStringLiteral("relay live");
    case relay::RelayState::Reconnecting:
      return QStringLiteral("relay reconnecting (attempt %1)").arg(status.attempt);
    case relay::RelayState::Refused:
      return QStringLiteral("relay refused: check the user name and password");
    case relay::RelayState::Stopped:
      // Leaves the switch for the text below it, which a state outside the listed ones gets too.
      break;
  }
  return QStringLiteral("relay stopped");
}

}  // namespace vantora
