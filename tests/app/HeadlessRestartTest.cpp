// A streaming box restarted as a service restarts it: the same settings
// store and session file, stopped with SIGTERM and started again.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "HeadlessCopy.h"
#include "settings/RelaySettingsStore.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "config/SessionFile.h"
#include "config/XmlFileConfigStore.h"
#include "support/FreePort.h"
#include "support/IcecastServer.h"
#include "support/WaitFor.h"

namespace vantora {
namespace {

using test::HeadlessCopy;

// ffmpeg reading the mount for a few seconds, as a listener would; what it
// says is what the listener would have noticed.
QByteArray DecodeErrors(const QString& url) {
  QProcess player;
  player.setProcessChannelMode(QProcess::MergedChannels);
  player.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                          QStringLiteral("-i"), url, QStringLiteral("-t"), QStringLiteral("3"),
                                          QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
  if (!player.waitForFinished(60000)) return "ffmpeg did not finish";
  const QByteArray said = player.readAll();
  if (player.exitCode() != 0) return "ffmpeg failed: " + said;
  return said;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class HeadlessRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The program from a folder of its own: its log is this test's alone.
    program_ = dir_.filePath(QStringLiteral("vantora"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VANTORA_EXE), program_));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VANTORA_HEADLESS_EXE), dir_.filePath(QStringLiteral("vantora-headless"))));
    store_ = dir_.filePath(QStringLiteral("store"));
  }

  QTemporaryDir dir_;
  QString program_;
  QString store_;
};

TEST_F(HeadlessRestart, RelayIsLiveAgainAfterSigtermAndRestartWithThePasswordKeptSecret) {
  test::IcecastServer server(QStringLiteral("s3cr3t-relay-pw"));
  ASSERT_TRUE(server.Start());
  RelaySettings relay;
  relay.enabled = true;
  relay.server = QStringLiteral("127.0.0.1");
  relay.port = server.Port();
  relay.mount = DefaultRelayMount(1);
  relay.password = server.Password();

  // The operator gave the relay and its password once, in the settings, and
  // saved the session; a service runs that session file from then on.
  const QString session = test::WriteSession(dir_, QStringLiteral("studio"), test::FreePort(), 5);
  {
    QDir().mkpath(store_);
    RegistryConfigStore settings(store_ + QStringLiteral("/registry.sqlite"));
    XmlFileConfigStore file;
    ASSERT_EQ(ImportSession(settings, file, session), 1);
    WriteRelaySettings(settings, 1, relay);
    ExportSession(settings, file, session);
  }

  QByteArray said;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    HeadlessCopy copy(dir_, store_, session, program_);
    ASSERT_TRUE(copy.WaitForOutput("relayed to Icecast: http://127.0.0.1:" + QByteArray::number(server.Port())))
        << copy.Output().constData();
    ASSERT_TRUE(test::WaitFor([&] { return server.HasSource(relay.mount); }, std::chrono::seconds(30)))
        << copy.Output().constData();
    EXPECT_EQ(DecodeErrors(server.Url(relay.mount)), QByteArray());
    EXPECT_FALSE(copy.Output().contains("refused")) << copy.Output().constData();
    ::kill(static_cast<pid_t>(copy.Process().processId()), SIGTERM);
    ASSERT_TRUE(copy.Process().waitForFinished(15000));
    EXPECT_EQ(copy.Process().exitCode(), 0);
    said += copy.Output();
    // The relay left with the program.
    EXPECT_TRUE(test::WaitFor([&] { return !server.HasSource(relay.mount); }, std::chrono::seconds(10)));
  }

  // The password is in no session file, no log and no console line; the
  // store that keeps it is its owner's alone.
  const QByteArray secret = server.Password().toUtf8();
  EXPECT_FALSE(ReadAll(session).contains(secret));
  EXPECT_FALSE(said.contains(secret));
  const QByteArray log = ReadAll(dir_.filePath(QStringLiteral("Vantora.log")));
  EXPECT_FALSE(log.isEmpty());
  EXPECT_FALSE(log.contains(secret));
  QDirIterator files(store_, QDir::Files);
  int checked = 0;
  while (files.hasNext()) {
    const QString file = files.next();
    EXPECT_EQ(QFile::permissions(file) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions()) << file.toStdString();
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace vantora
