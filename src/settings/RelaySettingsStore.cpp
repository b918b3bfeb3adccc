#include "settings/RelaySettingsStore.h"

#include "config/ConfigStore.h"
#include "config/Keys.h"

namespace vantora {

QString DefaultRelayMount(int sourceNumber) { return QStringLiteral("/vantora-%1.webm").arg(sourceNumber); }

namespace {

// Where the password of the account the settings name is kept: one value
// per account (user, server, port, mount), so a session loaded on a later
// run finds the password of the account it relays to, and another account
// never gets it.
QString PasswordPath(int sourceNumber, const RelaySettings& s) {
  QString account = s.user + QLatin1Char('@') + s.server + QLatin1Char(':') + QString::number(s.port) + s.mount;
  account.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return keys::SecretsKey(sourceNumber) + keys::RelayPassword + QLatin1Char('\\') + account;
}

}  // namespace

RelaySettings ReadRelaySettings(const ConfigStore& store, int sourceNumber) {
  const QString key = keys::SourceKey(sourceNumber);
  RelaySettings s;
  s.enabled = store.ReadBoolean(key + keys::RelayEnabled, s.enabled);
  s.server = store.ReadString(key + keys::RelayServer, s.server);
  s.port = store.ReadInteger(key + keys::RelayPort, s.port);
  s.mount = store.ReadString(key + keys::RelayMount, DefaultRelayMount(sourceNumber));
  s.user = store.ReadString(key + keys::RelayUser, s.user);
  s.password = store.ReadString(PasswordPath(sourceNumber, s), s.password);
  s.isPublic = store.ReadBoolean(key + keys::RelayPublic, s.isPublic);
  return s;
}

void WriteRelaySettings(ConfigStore& store, int sourceNumber, const RelaySettings& s) {
  const QString key = keys::SourceKey(sourceNumber);
  store.WriteBoolean(key + keys::RelayEnabled, s.enabled);
  store.WriteString(key + keys::RelayServer, s.server);
  store.WriteInteger(key + keys::RelayPort, s.port);
  store.WriteString(key + keys::RelayMount, s.mount);
  store.WriteString(key + keys::RelayUser, s.user);
  store.WriteString(PasswordPath(sourceNumber, s), s.password);
  store.WriteBoolean(key + keys::RelayPublic, s.isPublic);
}

}  // namespace vantora
