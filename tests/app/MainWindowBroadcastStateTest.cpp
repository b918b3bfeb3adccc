// The main window, shown, with the program's own frames: what a frame and
// the status line say of a paused broadcast and of one no player can reach,
// with a real player connected where there is one.

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/ProgramServices.h"
#include "app/VantoraMain.h"
#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "source/TVantora_video.h"
#include "support/DecodedTimeline.h"
#include "support/FreePort.h"
#include "support/MediaClips.h"
#include "support/ScriptedPrompts.h"
#include "support/WaitFor.h"

namespace vantora {
namespace {

using test::WaitFor;

// Searches depth first, testing an item's own text before its submenu, and returns the first exact
// match or null. The text has to match completely, including any mnemonic mark.
QAction* Item(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == text) return action;
    if (action->menu())
      if (QAction* found = Item(action->menu(), text)) return found;
  }
  return nullptr;
}

class MainWindowBroadcastStateTest : public ::testing::Test {
 protected:
  // The folders are redirected before Open creates the store and the window, so that these work
  // inside the temporary directory. A failed ASSERT here keeps the test body from running, but
  // TearDown still runs.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("VANTORA_CONFIG_DIR", dir_.filePath(QStringLiteral("config")).toLocal8Bit());
    SetProgramFolder(dir_.path());
    port_ = test::FreePort();
    ASSERT_GT(port_, 0);
    clip_ = test::MakeVideoFile(dir_.path(), 30);
    ASSERT_FALSE(clip_.isEmpty());
  }
  void TearDown() override {
    // window_ is null when SetUp failed or a test never called Open. The session ends and the
    // window goes while the program folder is still set; only then are the log and the folder put
    // back for the next test.
    if (window_) window_->EndSession(false);
    window_.reset();
    SetLogEnabled(false);
    SetProgramFolder(QString());
    qunsetenv("VANTORA_CONFIG_DIR");
  }

  // The window, shown, with source 1 playing the clip; its broadcast goes
  // to port_ for at most `clients` players.
  TVantora_video& Open(int clients, bool save) {
    // All settings are written before the store moves into the window, since store is null after
    // that. The count says how many sources there are to load, and the keys for source 1 describe
    // that one.
    auto store = std::make_unique<RegistryConfigStore>();
    store->WriteInteger(keys::SourceKey(1) + keys::MediaSourceType, 1);
    store->WriteString(keys::SourceKey(1) + keys::MediaSourceFile, clip_);
    store->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), port_);
    store->WriteInteger(keys::BroadcastKey(1, keys::MaxClients), clients);
    store->WriteBoolean(keys::BroadcastKey(1, keys::SaveBrodcast), save);
    store->WriteString(keys::BroadcastKey(1, keys::BroadcastFolder), dir_.filePath(QStringLiteral("saved")));
    store->WriteInteger(keys::MediaSourceCount, 1);
    // prompts_ is declared before window_ and is therefore destroyed after it, so the services
    // made from it stay valid as long as the window lives.
    window_ = std::make_unique<TVantora_Main>(std::move(store), MakeProgramServices(prompts_), false);
    window_->show();
    window_->LoadAllMediaSources();
    // The cast is unchecked. It relies on source 1, stored above with type 1, having a
    // TVantora_video frame.
    return *static_cast<TVantora_video*>(window_->MediaSource(1));
  }
  // The status line after one tick of its timer.
  QString Connections() {
    // Calling the timer's handler directly gives exactly one tick now, with no waiting for the
    // real timer.
    window_->Timer1Timer();
    return window_->StatusPanelText(1);
  }
  QString Broadcasting() {
    // Also runs a tick, so a test that counts ticks must read panel 2 directly after Connections()
    // instead of calling this as well.
    window_->Timer1Timer();
    return window_->StatusPanelText(2);
  }
  // Returns the messages without what stands before them: each line is cut after its first ": ",
  // so a later colon, as in "is broadcasting: no network output", stays. A log that cannot be
  // opened gives an empty list.
  QStringList LogLines() const {
    QFile f(LogFilePath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList messages;
    for (const QString& line : QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
      messages << line.mid(line.indexOf(QStringLiteral(": ")) + 2);
    return messages;
  }
  // What the source's page tells browser viewers.
  QByteArray ViewersJson() const {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
    // No connection within 2 s gives an empty reply, which then fails the caller's contains()
    // check.
    if (!s.waitForConnected(2000)) return {};
    s.write("GET /viewers.json HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray reply;
    // Collects the reply in pieces until the server closes the connection or the first closing
    // brace arrives. The result still has the HTTP headers in it, so callers search it and do not
    // parse it.
    WaitFor([&] {
      reply += s.readAll();
      return s.state() == QAbstractSocket::UnconnectedState || reply.contains('}');
    });
    return reply;
  }

  // Declared first and so removed last, after the window that plays and saves files in it.
  QTemporaryDir dir_;
  test::ScriptedPrompts prompts_;
  int port_ = 0;
  QString clip_;
  std::unique_ptr<TVantora_Main> window_;
};

// Paused, the players stay connected: the frame says so, resumes from the
// Pause/Stop button and stops from pause, as from on.
TEST_F(MainWindowBroadcastStateTest, PausedBroadcastIsShownAsPausedAndResumesOrStopsWithItsPlayer) {
  TVantora_video& frame = Open(5, false);
  frame.StartButton()->click();
  ASSERT_EQ(frame.State(), bsOn) << prompts_.errors.join('\n').toStdString();
  // Taken by position and kept as a pointer, because its text switches between "Pause broadcast"
  // and "Resume broadcast" during the test.
  QAction* pause = frame.PauseStopMenu()->actions().at(0);
  QAction* stop = Item(frame.VideoMenu(), QStringLiteral("Stop"));
  ASSERT_TRUE(stop);
  EXPECT_EQ(pause->text(), "Pause broadcast");

  // A real player has to be decoding before the pause; otherwise "stays connected" would say
  // nothing.
  test::DecodedTimeline player(QStringLiteral("http://127.0.0.1:%1/").arg(port_), test::DecodedTimeline::Kind::Video);
  ASSERT_TRUE(WaitFor([&] { return player.Count(0, 1e9) > 25; }, std::chrono::seconds(20)))
      << player.Errors().toStdString();
  // Polls with a fresh tick each time, since the status line takes the new count only on a tick.
  ASSERT_TRUE(WaitFor([&] { return Connections() == "Number of Connections: 1"; }));

  pause->trigger();
  EXPECT_EQ(frame.State(), bsPaused);
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Broadcast PAUSED");
  EXPECT_TRUE(frame.StartButton()->isHidden());
  EXPECT_FALSE(frame.StopButton()->isHidden());
  EXPECT_EQ(frame.StopButton()->toolTip(), "Resume/Stop Broadcast");
  EXPECT_EQ(pause->text(), "Resume broadcast");
  EXPECT_TRUE(stop->isEnabled()) << "Stop works from pause";
  EXPECT_TRUE(ViewersJson().contains("\"state\":\"paused\"")) << ViewersJson().constData();
  EXPECT_EQ(Connections(), "Number of Connections: 1") << "the player stays connected";
  // A paused source drops out of this count although its player is still in the connection count.
  EXPECT_EQ(Broadcasting(), " Broadcasting from 0 media sources");
  EXPECT_TRUE(player.Playing());
  // The position reached while paused. After resuming, the player must get more than 2 beyond it,
  // so a player that merely stays connected does not pass.
  const double pausedAt = player.Latest();

  pause->trigger();
  EXPECT_EQ(frame.State(), bsOn);
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Broadcast ON");
  EXPECT_EQ(pause->text(), "Pause broadcast");
  EXPECT_EQ(frame.StopButton()->toolTip(), "Pause/Stop Broadcast");
  ASSERT_TRUE(WaitFor([&] { return player.Latest() > pausedAt + 2; }, std::chrono::seconds(20)))
      << "the player decodes on after the pause: " << player.Errors().toStdString();
  EXPECT_EQ(Broadcasting(), " Broadcasting from 1 media source");

  // Pauses a second time so that Stop is tried from the paused state and not from the running one.
  pause->trigger();
  ASSERT_EQ(frame.State(), bsPaused);
  EXPECT_TRUE(player.Errors().isEmpty()) << player.Errors().toStdString();
  stop->trigger();
  EXPECT_EQ(frame.State(), bsStopped);
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Playing");
  EXPECT_FALSE(frame.IsBroadcasting());
  EXPECT_FALSE(frame.StartButton()->isHidden());
  EXPECT_TRUE(frame.StopButton()->isHidden());
  EXPECT_FALSE(stop->isEnabled());
  // The player learns of the end through the stream, some time after the frame's state has
  // changed, so this has to be polled.
  ASSERT_TRUE(WaitFor([&] { return !player.Playing(); }, std::chrono::seconds(20)))
      << "the player is told the stream ended";
  EXPECT_EQ(Connections(), "Number of Connections: 0");
  EXPECT_TRUE(prompts_.errors.isEmpty()) << prompts_.errors.join('\n').toStdString();
}

// Client limit 0: the broadcast saves and serves nobody. The frame says so,
// the status line does not count it, and the log says it once however many
// ticks the status line takes.
TEST_F(MainWindowBroadcastStateTest, BroadcastWithoutNetworkOutputSaysWhatItDoesAndLogsItOnce) {
  TVantora_video& frame = Open(0, true);
  frame.StartButton()->click();
  ASSERT_EQ(frame.State(), bsOn) << prompts_.errors.join('\n').toStdString();
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Saving only");
  EXPECT_TRUE(frame.toolTip().startsWith(QLatin1String("No network output"))) << frame.toolTip().toStdString();
  EXPECT_FALSE(frame.CopyStreamAddressItem()->isEnabled());
  for (int tick = 0; tick < 6; ++tick) {
    // Connections() makes the tick and the next line only reads panel 2, so one round of the loop
    // is one tick.
    EXPECT_EQ(Connections(), "Number of Connections: 0");
    EXPECT_EQ(window_->StatusPanelText(2), " Broadcasting from 0 media sources");
  }
  // Read after the six ticks, so a message repeated per tick would be found six times and not
  // once.
  const QStringList lines = LogLines();
  EXPECT_EQ(lines.filter(QStringLiteral("Err - GetConnectionCount failed.")).size(), 0);
  EXPECT_EQ(lines.filter(QStringLiteral("is broadcasting: no network output")).size(), 1) << lines.join('\n').toStdString();

  // The ticks after the stop cover the other state with no connections to count: no broadcast at
  // all.
  frame.Stopbroadcast1Click();
  for (int tick = 0; tick < 3; ++tick) EXPECT_EQ(Connections(), "Number of Connections: 0");
  EXPECT_EQ(LogLines().filter(QStringLiteral("Err - GetConnectionCount failed.")).size(), 0);
}

}  // namespace
}  // namespace vantora
