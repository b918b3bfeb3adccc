#include <QDir>
#include <QFile>
#include <QJsonArray>

#include "app/MainWindowFixture.h"
#include "app/WindowControl.h"
#include "control/ControlExchange.h"
#include "control/ControlToken.h"
#include "support/FreePort.h"

namespace vantora::test {
namespace {

// The main window's session steered remotely: a session file from the
// sessions folder replaces the window's sources, and one that cannot be read
// leaves them as they are without an error box waiting for nobody.
TEST_F(MainWindowTest, ARemoteSessionLoadReplacesTheSourcesOrLeavesThemWithoutADialog) {
  const QString settings = dir_.filePath(QStringLiteral("settings"));
  // The token goes into the settings folder the variable names.
  struct RestoredConfigDir {
    QByteArray old = qgetenv("VANTORA_CONFIG_DIR");
    ~RestoredConfigDir() { old.isNull() ? qunsetenv("VANTORA_CONFIG_DIR") : qputenv("VANTORA_CONFIG_DIR", old); }
  } restored;
  qputenv("VANTORA_CONFIG_DIR", settings.toLocal8Bit());
  const QString sessions = QDir(settings).filePath(QStringLiteral("sessions"));
  ASSERT_TRUE(QDir().mkpath(sessions));

  window_->Addnewsource1Click();
  window_->Addnewsource1Click();
  prompts_.fileAnswers = {sessions + QStringLiteral("/two.vsn")};
  window_->Savesessionas1Click();
  window_->DeleteMediaSource(2);
  ASSERT_EQ(Frame(2), nullptr);
  QFile bad(sessions + QStringLiteral("/bad.vsn"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("<Configuration><Session><A>1</B></Session></Configuration>");
  bad.close();

  const int port = FreePort();
  WindowControl control(*window_);
  control.Start(ControlSetting{true, QStringLiteral("127.0.0.1"), port});
  QFile tokenFile(ControlToken::PathIn(settings));
  ASSERT_TRUE(tokenFile.open(QIODevice::ReadOnly));
  const QByteArray token = tokenFile.readAll().trimmed();

  const ControlReply refused = Call(port, "POST", "/session/load", token, "{\"file\":\"bad.vsn\"}");
  EXPECT_EQ(refused.status, 409) << refused.body.constData();
  EXPECT_TRUE(prompts_.errors.isEmpty());
  EXPECT_NE(Frame(1), nullptr);
  EXPECT_EQ(Frame(2), nullptr);

  const ControlReply loaded = Call(port, "POST", "/session/load", token, "{\"file\":\"two.vsn\"}");
  EXPECT_EQ(loaded.status, 200) << loaded.body.constData();
  EXPECT_NE(Frame(1), nullptr);
  EXPECT_NE(Frame(2), nullptr);
  EXPECT_EQ(Call(port, "GET", "/status", token).Json().value(QStringLiteral("sources")).toArray().size(), 2);
}

}  // namespace
}  // namespace vantora::test
