// Where a source's RTMP push keeps its stream key (outside the working
// session, for its own server only), and which settings cannot work.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "settings/RtmpSettingsStore.h"

namespace vantora {
namespace {

RtmpSettings Push() {
  RtmpSettings r;
  r.enabled = true;
  r.server = QStringLiteral("rtmp://live.example/app");
  r.streamKey = QStringLiteral("live_1234_abcd");
  return r;
}

// The key is written once, and each later call to restored() looks it up again with other
// settings. The order matters: the matching case runs first, which shows the key is still there
// before the mismatches expect an empty one.
TEST(RtmpSettings, StreamKeyOutlivesTheSessionForItsOwnServerOnly) {
  QTemporaryDir dir;
  RegistryConfigStore store(dir.filePath(QStringLiteral("registry.sqlite")));
  WriteRtmpSettings(store, 1, Push());
  // Looks through every value under "Session", so the key would be found there whatever name it
  // was stored under.
  for (const QString& path : store.ListValues(keys::Session))
    EXPECT_NE(store.ReadString(path, QString()), Push().streamKey) << path.toStdString();

  // The run ends and deletes "Session"; the next one loads a session, which
  // writes every push value but the key.
  const auto restored = [&](const RtmpSettings& r, int source) {
    // Only what lies outside "Session" survives this, so a key that comes back was kept elsewhere.
    store.DeleteSubTree(keys::Session);
    store.WriteBoolean(keys::SourceKey(source) + keys::RtmpEnabled, r.enabled);
    store.WriteString(keys::SourceKey(source) + keys::RtmpServer, r.server);
    return ReadRtmpSettings(store, source).streamKey;
  };
  EXPECT_EQ(restored(Push(), 1), Push().streamKey);
  RtmpSettings otherServer = Push();
  otherServer.server = QStringLiteral("rtmp://elsewhere.example/app");
  EXPECT_EQ(restored(otherServer, 1), QString()) << "another server";
  EXPECT_EQ(restored(Push(), 2), QString()) << "another source";
}

TEST(RtmpSettings, WhatCannotWorkIsNamedBeforeItIsSaved) {
  struct Case {
    const char* what;
    bool enabled;
    const char* server;
    const char* key;
    bool problem;
  };
  // The last column tells whether a problem must be named. Spaces around the server or key are
  // accepted, a space inside the key is not, and settings that are switched off pass even when
  // empty.
  const Case cases[] = {
      {"a platform's ingest", true, "rtmp://a.rtmp.example.com/live2", "abcd-efgh-ijkl", false},
      {"surrounding spaces", true, "  rtmps://ingest.example:443/app/  ", " key ", false},
      {"an http address", true, "http://live.example/app", "key", true},
      {"no application", true, "rtmp://live.example", "key", true},
      {"no key", true, "rtmp://live.example/app", "", true},
      {"a key with a space", true, "rtmp://live.example/app", "two words", true},
      {"off", false, "", "", false},
  };
  for (const Case& c : cases) {
    // Filled by position: the order of the fields in RtmpSettings has to stay enabled, server,
    // key.
    const RtmpSettings s{c.enabled, QString::fromUtf8(c.server), QString::fromUtf8(c.key)};
    EXPECT_EQ(!RtmpSettingsProblem(s).isEmpty(), c.problem) << c.what;
  }
  // An address without a port gets 1935 written into it.
  EXPECT_EQ(RtmpServerAddress(Push()), QStringLiteral("rtmp://live.example:1935/app"));
  // A key pasted onto the end of the server address must not show: the last part comes out as
  // eight asterisks instead of live_1234_abcd.
  RtmpSettings pasted = Push();
  pasted.server += QLatin1Char('/') + pasted.streamKey;
  EXPECT_EQ(RtmpServerAddress(pasted), QStringLiteral("rtmp://live.example:1935/app/********"));
}

}  // namespace
}  // namespace vantora
