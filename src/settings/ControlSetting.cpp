/*
 * Loads and saves the program-wide control interface setting, and turns a typed address into such
 * a setting without touching the store.
 */
#include "settings/ControlSetting.h"

#include "config/ConfigStore.h"
#include "config/Keys.h"

namespace vantora {

ControlSetting ReadControlSetting(const ConfigStore& store) {
  ControlSetting setting;
  setting.enabled = store.ReadBoolean(QString(keys::ControlEnabled), ControlSetting::kDefaultEnabled);
  setting.host = store.ReadString(QString(keys::ControlHost), ControlSetting::kDefaultHost);
  setting.port = store.ReadInteger(QString(keys::ControlPort), ControlSetting::kDefaultPort);
  return setting;
}

void WriteControlSetting(ConfigStore& store, const ControlSetting& setting) {
  store.WriteBoolean(QString(keys::ControlEnabled), setting.enabled);
  store.WriteString(QString(keys::ControlHost), setting.host);
  store.WriteInteger(QString(keys::ControlPort), setting.port);
}

std::optional<ControlSetting> ParseControlAddress(const QString& text) {
  // The last colon splits host from port, so "[::1]:8190" gives "[::1]" and "8190"; a text that
  // starts with its only colon has no host and is refused.
  const qsizetype colon = text.lastIndexOf(u':');
  if (colon <= 0) return std::nullopt;
  QString host = text.left(colon);
  if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
  // A bracket still present after a matched outer pair was removed means a malformed host, as in
  // "[::1:8190".
  if (host.isEmpty() || host.contains(u'[') || host.contains(u']')) return std::nullopt;
  bool ok = false;
  const int port = text.mid(colon + 1).toInt(&ok);
  if (!ok || port <= 0 || port > 65535) return std::nullopt;
  return ControlSetting{true, host, port};
}

}  // namespace vantora
