/*
 * Trims, checks and words the settings of the RTMP push. The check and the log address both go
 * through RtmpTargetOf, so they judge the same trimmed server and key that the target carries.
 */
#include "broadcast/RtmpSettings.h"

namespace vantora {

wm::RtmpTarget RtmpTargetOf(const RtmpSettings& s) {
  return wm::RtmpTarget{s.server.trimmed().toStdString(), s.streamKey.trimmed().toStdString()};
}

QString RtmpSettingsProblem(const RtmpSettings& s) {
  if (!s.enabled) return {};
  const wm::RtmpTarget target = RtmpTargetOf(s);
  // The URL is checked before the key, so with both unusable only the URL is reported.
  if (!wm::ParseRtmpServer(target.serverUrl))
    return QStringLiteral("The RTMP server URL must look like rtmp://host[:port]/app (or rtmps://).");
  if (!wm::IsUsableStreamKey(target.streamKey)) return QStringLiteral("The RTMP stream key is empty or has spaces.");
  return {};
}

QString RtmpServerAddress(const RtmpSettings& s) {
  const wm::RtmpTarget target = RtmpTargetOf(s);
  const auto server = wm::ParseRtmpServer(target.serverUrl);
  QString address = QString::fromStdString(server ? server->Address() : target.serverUrl);
  // A key pasted into the URL as well is still not shown.
  const QString key = QString::fromStdString(target.streamKey);
  // The guard matters: QString::replace with an empty search text matches at every position and
  // would scatter masks through the address.
  if (!key.isEmpty()) address.replace(key, QStringLiteral("********"));
  return address;
}

QString RtmpStatusText(const wm::RtmpStatus& status) {
  switch (status.state) {
    case wm::RtmpState::Connecting:
      return QStringLiteral("RTMP connecting");
    case wm::RtmpState::Live:
      return QStringLiteral("RTMP live");
    case wm::RtmpState::Reconnecting:
      return QStringLiteral("RTMP reconnecting (attempt %1)").arg(status.attempt);
    case wm::RtmpState::Invalid:
      return QStringLiteral("RTMP off: check the server URL and stream key");
    case wm::RtmpState::Stopped:
      break;
  }
  return QStringLiteral("RTMP stopped");
}

}  // namespace vantora
