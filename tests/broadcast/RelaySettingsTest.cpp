// Where a source's relay keeps its password: outside the working session, so
// a run that ends (and deletes "Session") and a later run that loads the same
// session find it again; only for the account it was given for.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "settings/RelaySettingsStore.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"

namespace vantora {
namespace {

RelaySettings Relay() {
  RelaySettings r;
  r.enabled = true;
  r.server = QStringLiteral("icecast.example");
  r.port = 8000;
  r.mount = DefaultRelayMount(1);
  r.password = QStringLiteral("hackme");
  return r;
}

TEST(RelaySettings, PasswordOutlivesTheSessionForItsOwnAccountOnly) {
  QTemporaryDir dir;
  RegistryConfigStore store(dir.filePath(QStringLiteral("registry.sqlite")));
  WriteRelaySettings(store, 1, Relay());
  for (const QString& path : store.ListValues(keys::Session))
    EXPECT_NE(store.ReadString(path, QString()), QStringLiteral("hackme")) << path.toStdString();

  // The run ends and deletes "Session"; the next one loads a session, which
  // writes every relay value but the password.
  const auto restored = [&](const RelaySettings& r, int source) {
    store.DeleteSubTree(keys::Session);
    const QString key = keys::SourceKey(source);
    store.WriteBoolean(key + keys::RelayEnabled, r.enabled);
    store.WriteString(key + keys::RelayServer, r.server);
    store.WriteInteger(key + keys::RelayPort, r.port);
    store.WriteString(key + keys::RelayMount, r.mount);
    store.WriteString(key + keys::RelayUser, r.user);
    return ReadRelaySettings(store, source).password;
  };
  EXPECT_EQ(restored(Relay(), 1), QStringLiteral("hackme"));

  struct Other {
    const char* what;
    RelaySettings settings;
    int source;
  };
  RelaySettings otherServer = Relay(), otherMount = Relay(), otherUser = Relay(), otherPort = Relay();
  otherServer.server = QStringLiteral("elsewhere.example");
  otherMount.mount = QStringLiteral("/other.webm");
  otherUser.user = QStringLiteral("admin");
  otherPort.port = 8001;
  const Other others[] = {{"another server", otherServer, 1}, {"another mount", otherMount, 1},
                          {"another user", otherUser, 1},     {"another port", otherPort, 1},
                          {"another source", Relay(), 2}};
  for (const Other& o : others) EXPECT_EQ(restored(o.settings, o.source), QString()) << o.what;
}

}  // namespace
}  // namespace vantora
