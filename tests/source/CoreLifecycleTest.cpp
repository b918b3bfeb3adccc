// What happens to a running broadcast when the user disables the source,
// stops every source, or tears a paused broadcast down: the players and the
// saved file see a sound stream every time.

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>

#include <sqlite3.h>

#include "CoreFixture.h"
#include "config/Keys.h"
#include "platform/graph/ControlInterfaces.h"
#include "platform/graph/Graph.h"
#include "platform/wm/ASFWriter.h"
#include "support/FreePort.h"
#include "support/StreamProbe.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

// A player that decodes everything it receives and reports every error.
class DecodingPlayer {
 public:
  // Decodes to the null output and ends after the given seconds of stream. With the log level at
  // error, empty error output means that nothing in the stream upset the decoder.
  DecodingPlayer(int port, int seconds) {
    player_.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                   QStringLiteral("http://127.0.0.1:%1/").arg(port), QStringLiteral("-t"), QString::number(seconds),
                   QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
  }
  // Ends the process even when a failed assertion leaves the test early, and waits so that it is
  // gone before the QProcess is destroyed.
  ~DecodingPlayer() {
    player_.kill();
    player_.waitForFinished();
  }
  bool Finished() { return player_.state() == QProcess::NotRunning; }
  // Reading empties the buffer, so a test that needs the text more than once has to keep it.
  QByteArray Errors() { return player_.readAllStandardError(); }
  int ExitCode() const { return player_.exitCode(); }

 private:
  QProcess player_;
};

// Prepares a port and a folder for saved files; whether a broadcast is saved is up to each test,
// which sets SaveBrodcast before it starts one.
class CoreLifecycleTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    port_ = FreePort();
    store_->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), port_);
    store_->WriteString(keys::BroadcastKey(1, keys::BroadcastFolder), dir_.filePath(QStringLiteral("saved")));
  }
  // Tries a new connection for up to two seconds; the probe closes it again on return.
  bool PortOpen() const {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
    return probe.waitForConnected(2000);
  }
  // Goes through the writer of the current broadcast, so the tests read the name before they stop
  // or clear it.
  QString SavedFile() { return core_->FileSource()->Record().AsfWriter->FileName(); }
  // A file not yet created has size 0, so the wait also covers the time before the writer opens
  // it. Each poll makes a new QFileInfo and so sees the current size.
  bool Saving(int bytes) {
    return WaitFor([&] { return QFileInfo(SavedFile()).size() > bytes; }, std::chrono::seconds(20));
  }

  int port_ = 0;
};

TEST_F(CoreLifecycleTest, DisableAndEnableKeepTheBroadcastDecodable) {
  SourceCore& core = CreateCore(MakeVideoFile(dir_.path(), 30));
  ASSERT_FALSE(core.StartBroadcast().has_value());
  DecodingPlayer player(port_, 8);
  // The player must be connected before the source is disabled, or it would miss the event under
  // test.
  ASSERT_TRUE(WaitFor([&] { return core.ConnectionCount() == 1; }));
  ASSERT_TRUE(WaitFor([&] {
    qint64 position = 0;
    // Positions count in units of 100 nanoseconds, so 20,000,000 of them are two seconds.
    core.CurrentGraph()->GetCurrentPosition(position);
    return position > 20'000'000;  // two seconds in
  }));
  core.Disable();
  EXPECT_EQ(core.CurrentGraph()->State(), GraphState::Paused);
  // The source stays disabled for a second.
  QElapsedTimer disabled;
  disabled.start();
  // Serves as a timed pause: the condition looks at nothing but the clock, so the result is not
  // needed.
  WaitFor([&] { return disabled.elapsed() > 1000; });
  core.Enable();
  ASSERT_TRUE(WaitFor([&] { return player.Finished(); }, std::chrono::seconds(40)));
  EXPECT_EQ(player.ExitCode(), 0);
  EXPECT_TRUE(player.Errors().isEmpty());
  EXPECT_TRUE(core.IsBroadcasting());
  EXPECT_FALSE(StreamOfType(Probe(QStringLiteral("http://127.0.0.1:%1/").arg(port_)), QStringLiteral("video")).isEmpty())
      << "a player joining after the event gets the stream";
}

TEST_F(CoreLifecycleTest, StopAllEndsTheStreamClosesThePortAndFinishesTheFile) {
  store_->WriteBoolean(keys::BroadcastKey(1, keys::SaveBrodcast), true);
  SourceCore& core = CreateCore(MakeVideoFile(dir_.path(), 30));
  ASSERT_FALSE(core.StartBroadcast().has_value());
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
  ASSERT_TRUE(client.waitForConnected(2000));
  client.write("GET / HTTP/1.0\r\n\r\n");
  ASSERT_TRUE(WaitFor([&] { return core.ConnectionCount() == 1; }));
  // Enough must be saved for the duration check below to have more than a second to find.
  ASSERT_TRUE(Saving(100 * 1024));
  const QString file = SavedFile();

  core.HaltBroadcast();
  EXPECT_EQ(core.Caption(), "Media Source 1 - Broadcast OFF");
  EXPECT_TRUE(WaitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }))
      << "the player is told the stream ended";
  EXPECT_FALSE(PortOpen());
  EXPECT_EQ(core.ConnectionCount(), 0);
  EXPECT_GT(DurationOf(Probe(file)), 1.0) << "the saved file is finished and has its duration";

  // Starting again on the same port also proves that the halt released it.
  ASSERT_FALSE(core.StartBroadcast().has_value()) << "a halted source starts again";
  EXPECT_TRUE(PortOpen());
}

TEST_F(CoreLifecycleTest, TearingDownAPausedSavedBroadcastFinishesTheFileAtOnce) {
  store_->WriteBoolean(keys::BroadcastKey(1, keys::SaveBrodcast), true);
  SourceCore& core = CreateCore(MakeVideoFile(dir_.path(), 30));
  ASSERT_FALSE(core.StartBroadcast().has_value());
  ASSERT_TRUE(Saving(100 * 1024));
  const QString file = SavedFile();
  core.PauseBroadcast();
  // Clears the graph straight from the paused state, without a stop or resume first, so the file
  // has to be finished while no new data flows.
  core.ClearMediaFileGraph();
  EXPECT_FALSE(log_.Contains(QStringLiteral("Err - The saved broadcast file could not be finished in time.")));
  EXPECT_GT(DurationOf(Probe(file)), 1.0);
}

TEST_F(CoreLifecycleTest, StoppedPlaybackIsNoFailureOfThePositionDisplay) {
  SourceCore& core = CreateCore(MakeVideoFile(dir_.path()));
  core.StopPlayback();
  // Calls the timer's handler directly instead of waiting for a tick, so it surely runs after
  // playback has stopped.
  core.FileSource()->Timer1Timer();
  EXPECT_FALSE(log_.Contains(QStringLiteral("Err - Failed Timer1.")));
}

// A file on a live server is a channel: its end and a seek keep the stream
// going forward for the players and the saved file.
TEST_F(CoreLifecycleTest, BroadcastGoesOnAcrossASeekAndTheEndOfItsFile) {
  store_->WriteBoolean(keys::BroadcastKey(1, keys::SaveBrodcast), true);
  // Three seconds of clip against eight seconds of player make the stream cross the end of the
  // file, at about 3 and 6 seconds if nothing were sought.
  SourceCore& core = CreateCore(MakeVideoFile(dir_.path(), 3));
  ASSERT_FALSE(core.StartBroadcast().has_value());
  DecodingPlayer player(port_, 8);
  ASSERT_TRUE(WaitFor([&] { return core.ConnectionCount() == 1; }));
  ASSERT_TRUE(Saving(40 * 1024));
  core.SeekTo(100);
  ASSERT_TRUE(WaitFor([&] { return player.Finished(); }, std::chrono::seconds(40)));
  const QByteArray errors = player.Errors();
  EXPECT_EQ(player.ExitCode(), 0) << errors.constData();
  EXPECT_TRUE(errors.isEmpty()) << errors.constData();
  EXPECT_TRUE(core.IsBroadcasting()) << "the three-second clip played more than twice";
  EXPECT_GE(core.FileSource()->Record().SourceFilter->Query<SourceLoop>()->Loops(), 2);
  const QString file = SavedFile();
  core.StopBroadcast();
  // More than six seconds is longer than two passes of the clip, so the times in the file must go
  // on across the restarts instead of beginning again.
  EXPECT_GT(DurationOf(Probe(file)), 6.0) << "the saved file is continuous";
}

TEST_F(CoreLifecycleTest, BroadcastWithoutPreviewKeepsTheFilesOwnSpeed) {
  store_->WriteBoolean(keys::BroadcastKey(1, keys::DisablePreview), true);
  SourceCore& core = CreateCore(MakeVideoFile(dir_.path(), 30));
  ASSERT_FALSE(core.StartBroadcast().has_value());
  ASSERT_FALSE(core.Renderer()) << "nothing is shown, so no sink waits on the clock";
  QTcpSocket client;
  qint64 received = 0;
  // Drains the socket as data arrives and counts the bytes, which include the response header.
  QObject::connect(&client, &QTcpSocket::readyRead, [&] { received += client.readAll().size(); });
  client.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
  ASSERT_TRUE(client.waitForConnected(2000));
  client.write("GET / HTTP/1.0\r\n\r\n");
  ASSERT_TRUE(WaitFor([&] { return received > 0; }));
  // After the packets a new player starts with, the stream runs at its own
  // rate: preset 9 allows 404 + 96 kbit/s, of which this simple picture
  // needs less; unpaced, thirty seconds of it would arrive in a few.
  QElapsedTimer clock;
  clock.start();
  WaitFor([&] { return clock.elapsed() >= 1000; });
  const qint64 start = received;
  WaitFor([&] { return clock.elapsed() >= 6000; });
  // Bytes since the first second become kilobits per second: 250,000 bytes in five seconds are
  // 2,000 kilobits, or 400 kbit/s. The limits of 100 and 700 catch both a stalled and an unpaced
  // stream.
  const double kbits = (received - start) * 8.0 / 1000.0 / ((clock.elapsed() - 1000) / 1000.0);
  EXPECT_GT(kbits, 100) << kbits;
  EXPECT_LT(kbits, 1.4 * 500) << kbits << " kbit/s: the file is not paced";
  EXPECT_EQ(client.state(), QAbstractSocket::ConnectedState);
}

// With no preview and no network sink, nothing downstream waits on the
// clock; the file still runs at its own speed, not as fast as it decodes.
TEST_F(CoreLifecycleTest, SavedOnlyBroadcastWithoutPreviewKeepsTheFilesOwnSpeed) {
  store_->WriteBoolean(keys::BroadcastKey(1, keys::DisablePreview), true);
  store_->WriteBoolean(keys::BroadcastKey(1, keys::SaveBrodcast), true);
  store_->WriteInteger(keys::BroadcastKey(1, keys::MaxClients), 0);
  SourceCore& core = CreateCore(MakeVideoFile(dir_.path(), 3));
  QElapsedTimer clock;
  // Started before the broadcast, so the measured time covers everything that could be saved.
  clock.start();
  ASSERT_FALSE(core.StartBroadcast().has_value());
  ASSERT_TRUE(Saving(20 * 1024));
  // Five seconds outlast the three-second clip, so the file has to loop and an unpaced source
  // would save many passes.
  WaitFor([&] { return clock.elapsed() >= 5000; });
  const QString file = SavedFile();
  core.StopBroadcast();
  const double seconds = clock.elapsed() / 1000.0;
  const double saved = DurationOf(Probe(file));
  EXPECT_GT(saved, 2.0);
  // With 5.2 seconds on the clock, at most 6.7 may be saved; the extra 1.5 seconds leave room for
  // data written ahead.
  EXPECT_LT(saved, seconds + 1.5) << "the three-second clip looped faster than it plays";
}

TEST_F(CoreLifecycleTest, ChangedFileThatCannotBeStoredPlaysAndSaysSo) {
  const QString first = MakeVideoFile(dir_.path());
  const QString second = MakeVideoFile(dir_.path(), 3);
  SourceCore& core = CreateCore(first);
  // Another program holds the settings for writing.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(store_->FilePath().toUtf8().constData(), &other), SQLITE_OK);
  // The exclusive transaction of this second connection keeps the store from writing while
  // ChangeFile runs.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  core.ChangeFile(second);
  // Releases the lock before the store is read again below; the change has already been tried and
  // reported by then.
  sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  ASSERT_EQ(prompts_.errors.size(), 1);
  EXPECT_TRUE(prompts_.errors.first().startsWith(QStringLiteral("The new media file could not be stored")));
  // The new file plays although the settings still name the first one, so the two differ until a
  // later change can be stored.
  EXPECT_EQ(core.FileSource()->Record().MediaFileName, second);
  EXPECT_EQ(core.Caption(), "Media Source 1 - Playing");
  EXPECT_EQ(store_->ReadString(keys::SourceKey(1) + keys::MediaSourceFile, QString()), first) << "nothing stored is lost";
}

}  // namespace
}  // namespace vantora::test
