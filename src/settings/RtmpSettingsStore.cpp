#include "settings/RtmpSettingsStore.h"

#include "config/ConfigStore.h"
#include "config/Keys.h"

namespace vantora {
namespace {

// One key per server URL, as the relay keeps one password per account: a
// session loaded on a later run finds the key of the server it pushes to,
// and another server never gets it.
QString StreamKeyPath(int sourceNumber, const QString& server) {
  QString account = server.trimmed();
  account.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return keys::SecretsKey(sourceNumber) + keys::RtmpStreamKey + QLatin1Char('\\') + account;
}

}  // namespace

RtmpSettings ReadRtmpSettings(const ConfigStore& store, int sourceNumber) {
  const QString key = keys::SourceKey(sourceNumber);
  RtmpSettings s;
  s.enabled = store.ReadBoolean(key + keys::RtmpEnabled, s.enabled);
  s.server = store.ReadString(key + keys::RtmpServer, s.server);
  s.streamKey = store.ReadString(StreamKeyPath(sourceNumber, s.server), s.streamKey);
  return s;
}

void WriteRtmpSettings(ConfigStore& store, int sourceNumber, const RtmpSettings& s) {
  const QString key = keys::SourceKey(sourceNumber);
  store.WriteBoolean(key + keys::RtmpEnabled, s.enabled);
  store.WriteString(key + keys::RtmpServer, s.server);
  store.WriteString(StreamKeyPath(sourceNumber, s.server), s.streamKey);
}

}  // namespace vantora
