// A broadcast relayed to a real Icecast server: many listeners there, the
// source's own players and limit untouched, and the relay's faults (server
// gone and back, wrong password, server unreachable at the start) never
// reaching the direct players.

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>

#include <memory>
#include <vector>

#include "CoreFixture.h"
#include "settings/RelaySettingsStore.h"
#include "config/Keys.h"
#include "support/FreePort.h"
#include "support/IcecastServer.h"
#include "support/StreamProbe.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

// A listener reading a mount of the Icecast server. Like a player, it
// connects again when the connection fails or ends (a hundred connections at
// once may overflow the server's queue of new connections).
class MountReader {
 public:
  MountReader(int port, const QString& mount) : port_(static_cast<quint16>(port)) {
    QObject::connect(&socket_, &QTcpSocket::connected, [this, mount] {
      socket_.write(QStringLiteral("GET %1 HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n").arg(mount).toLatin1());
    });
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { received_ += socket_.readAll().size(); });
    QObject::connect(&socket_, &QTcpSocket::disconnected, &socket_, [this] { Connect(); }, Qt::QueuedConnection);
    QObject::connect(&socket_, &QTcpSocket::errorOccurred, &socket_, [this] { Connect(); }, Qt::QueuedConnection);
    Connect();
  }
  qint64 Received() const { return received_; }
  bool Connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }

 private:
  void Connect() {
    if (socket_.state() != QAbstractSocket::UnconnectedState) socket_.abort();
    socket_.connectToHost(QStringLiteral("127.0.0.1"), port_);
  }

  quint16 port_;
  QTcpSocket socket_;
  qint64 received_ = 0;
};

class CoreRelayTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    port_ = FreePort();
    store_->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), port_);
    store_->WriteInteger(keys::BroadcastKey(1, keys::MaxClients), 2);
    store_->WriteString(keys::BroadcastKey(1, keys::Title), QStringLiteral("Relayed broadcast"));
    store_->WriteString(keys::BroadcastKey(1, keys::BroadcastFolder), dir_.filePath(QStringLiteral("saved")));
  }
  void RelayTo(int icecastPort, const QString& password) {
    RelaySettings relay;
    relay.enabled = true;
    relay.server = QStringLiteral("127.0.0.1");
    relay.port = icecastPort;
    relay.mount = DefaultRelayMount(1);
    relay.password = password;
    WriteRelaySettings(*store_, 1, relay);
  }
  SourceCore& StartBroadcast() {
    SourceCore& core = CreateCore(MakeVideoFile(dir_.path(), 60));
    core.StartBroadcast();
    EXPECT_EQ(core.State(), bsOn) << log_.Lines().join('\n').toStdString();
    return core;
  }
  // ffmpeg decoding the source's own stream for `seconds`; its messages are
  // what a player would have noticed.
  void StartDirectPlayer(int seconds) {
    player_.setProcessChannelMode(QProcess::MergedChannels);
    player_.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                             QStringLiteral("-i"), QStringLiteral("http://127.0.0.1:%1/").arg(port_),
                                             QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-f"),
                                             QStringLiteral("null"), QStringLiteral("-")});
    ASSERT_TRUE(player_.waitForStarted(5000));
  }
  // The player may have ended while the test ran the event loop.
  bool PlayerFinished() {
    return player_.state() == QProcess::NotRunning || player_.waitForFinished(60000);
  }
  int LinesContaining(const QString& text) const {
    return static_cast<int>(log_.Lines().filter(text).size());
  }

  int port_ = 0;
  const QString mount_ = DefaultRelayMount(1);
  QProcess player_;
};

TEST_F(CoreRelayTest, HundredListenersOnIcecastWhileTheSourceCountsItsOwnPlayers) {
  IcecastServer server;
  ASSERT_TRUE(server.Start());
  RelayTo(server.Port(), server.Password());
  SourceCore& core = StartBroadcast();
  ASSERT_TRUE(WaitFor([&] { return core.RelayStateText() == "relay live"; }, std::chrono::seconds(20)))
      << core.RelayStateText().toStdString();

  const QJsonObject probe = Probe(server.Url(mount_));
  const QJsonObject video = StreamOfType(probe, QStringLiteral("video"));
  EXPECT_EQ(video["codec_name"].toString(), "vp8");
  EXPECT_EQ(video["width"].toInt(), 320);
  EXPECT_EQ(video["height"].toInt(), 240);
  EXPECT_EQ(StreamOfType(probe, QStringLiteral("audio"))["codec_name"].toString(), "opus");

  // Long enough to still be playing when the source's clients are counted,
  // after the hundred listeners have come, on a loaded machine too.
  StartDirectPlayer(25);
  std::vector<std::unique_ptr<MountReader>> listeners;
  // One after the other: the server's queue of new connections is short,
  // and a connection it drops waits seconds before the system tries again.
  for (int i = 0; i < 100; ++i) {
    listeners.push_back(std::make_unique<MountReader>(server.Port(), mount_));
    ASSERT_TRUE(WaitFor([&] { return listeners.back()->Connected(); }, std::chrono::seconds(10))) << i;
  }
  ASSERT_TRUE(WaitFor([&] { return server.Listeners(mount_) >= 100; }, std::chrono::seconds(45)))
      << server.Listeners(mount_);
  EXPECT_EQ(core.ConnectionCount(), 1) << "relay listeners are not the source's clients";

  // Past the server's first burst, every listener receives the live rate.
  std::vector<qint64> before;
  for (const auto& l : listeners) before.push_back(l->Received());
  QElapsedTimer clock;
  clock.start();
  // The measuring window.
  WaitFor([&] { return clock.elapsed() >= 6000; }, std::chrono::seconds(10));
  const double seconds = clock.elapsed() / 1000.0;
  double slowest = 1e12;
  for (size_t i = 0; i < listeners.size(); ++i)
    slowest = std::min(slowest, (listeners[i]->Received() - before[i]) * 8 / 1000.0 / seconds);
  EXPECT_GT(slowest, 100.0) << "kbit/s of the slowest listener";

  ASSERT_TRUE(PlayerFinished());
  EXPECT_EQ(player_.exitCode(), 0);
  EXPECT_EQ(player_.readAll(), QByteArray());
}

TEST_F(CoreRelayTest, ServerGoneForAWhileComesBackAndDirectPlayersNeverNotice) {
  IcecastServer server;
  ASSERT_TRUE(server.Start());
  RelayTo(server.Port(), server.Password());
  SourceCore& core = StartBroadcast();
  ASSERT_TRUE(WaitFor([&] { return core.RelayStateText() == "relay live"; }, std::chrono::seconds(20)));
  StartDirectPlayer(30);

  server.Stop();
  QElapsedTimer down;
  down.start();
  // Down for 10 s, like a server restart, with retries failing meanwhile.
  ASSERT_TRUE(WaitFor([&] { return down.elapsed() >= 10000 && core.RelayStateText().startsWith("relay reconnecting"); },
                      std::chrono::seconds(20)))
      << core.RelayStateText().toStdString();
  EXPECT_EQ(LinesContaining(QStringLiteral("relay reconnecting (attempt 2)")), 1);
  const int attempt = core.RelayStateText().section(QLatin1Char(' '), -1).chopped(1).toInt();
  ASSERT_TRUE(server.Start());
  EXPECT_TRUE(WaitFor([&] { return core.RelayStateText() == "relay live"; },
                      relay::IcecastRelay::RetryDelay(attempt) + std::chrono::seconds(5)))
      << attempt;
  EXPECT_EQ(StreamOfType(Probe(server.Url(mount_)), QStringLiteral("video"))["codec_name"].toString(), "vp8");

  EXPECT_EQ(core.State(), bsOn);
  ASSERT_TRUE(PlayerFinished());
  EXPECT_EQ(player_.exitCode(), 0);
  EXPECT_EQ(player_.readAll(), QByteArray()) << "the player printed errors";
}

TEST_F(CoreRelayTest, WrongPasswordIsSaidOnceAndTheBroadcastGoesOn) {
  IcecastServer server;
  ASSERT_TRUE(server.Start());
  RelayTo(server.Port(), QStringLiteral("Xyzzy-Wr0ng-Pass"));
  SourceCore& core = StartBroadcast();
  ASSERT_TRUE(WaitFor([&] { return core.RelayStateText().startsWith("relay refused"); }, std::chrono::seconds(20)));
  // No retry follows, however long one waits for it.
  EXPECT_FALSE(WaitFor([&] { return LinesContaining(QStringLiteral("relay reconnecting")) > 0; },
                       relay::IcecastRelay::RetryDelay(1) + std::chrono::seconds(2)));
  EXPECT_EQ(LinesContaining(QStringLiteral("refused the relay's login")), 1);
  EXPECT_FALSE(log_.Lines().join('\n').contains(QStringLiteral("Xyzzy"))) << "the password is never logged";
  EXPECT_EQ(StreamOfType(Probe(QStringLiteral("http://127.0.0.1:%1/").arg(port_)), QStringLiteral("video"))
                ["codec_name"].toString().left(3),
            "wmv");
}

TEST_F(CoreRelayTest, UnreachableServerAtTheStartDoesNotStopTheBroadcast) {
  RelayTo(FreePort(), QStringLiteral("x"));
  SourceCore& core = StartBroadcast();
  EXPECT_EQ(core.Caption(), "Media Source 1 - Broadcast ON");
  EXPECT_EQ(StreamOfType(Probe(QStringLiteral("http://127.0.0.1:%1/").arg(port_)), QStringLiteral("video"))
                ["codec_name"].toString().left(3),
            "wmv");
  EXPECT_TRUE(WaitFor([&] { return core.RelayStateText().startsWith("relay reconnecting"); }, std::chrono::seconds(10)));
}

}  // namespace
}  // namespace vantora::test
