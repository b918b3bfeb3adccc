// The writer's RTMP push into a real nginx with the RTMP module: what its
// RTMP and HLS players get, how it comes back after the server was away,
// and what a wrong address does (and never does) to the broadcast.

#include <gtest/gtest.h>

#include <QProcess>

#include <chrono>
#include <cstdio>
#include <optional>

#include "MediaFixtures.h"
#include "WriterHarness.h"
#include "platform/wm/RtmpOutput.h"
#include "support/DecodedTimeline.h"
#include "support/NginxRtmpServer.h"
#include "support/StreamProbe.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using wm::RtmpState;

const QString kKey = QStringLiteral("k3y-Secret_42");

// A real player decoding `seconds` of a stream: what it complained about,
// empty when it decoded cleanly.
QString DecodeErrors(const QString& url, int seconds) {
  QProcess p;
  p.start(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-rw_timeout", "15000000", "-i", url, "-t",
                                     QString::number(seconds), "-f", "null", "-"});
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return QStringLiteral("ffmpeg did not finish");
  }
  QStringList errors = QString::fromUtf8(p.readAllStandardError()).trimmed().split('\n', Qt::SkipEmptyParts);
  // nginx's own HLS re-times the pushed pictures so that two of them can
  // share a tick of the frame rate; the null muxer says so, which is no
  // decoding error (the same stream read over RTMP has no such line).
  errors.removeIf([](const QString& line) { return line.contains("non monotonically increasing dts to muxer"); });
  if (p.exitCode() != 0) return QStringLiteral("exit %1: ").arg(p.exitCode()) + errors.join('\n');
  return errors.join('\n');
}

class RtmpPush : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const QString missing = NginxRtmpServer::Missing(); !missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
  }

  // A live broadcast with ASF players on its port and the push to `url`.
  void Start(const QString& url, const QString& key = kKey) {
    port_ = FreePort();
    TASFWriter& w = h_.Writer();
    w.SetPort(port_);
    w.SetMaxUsers(5);
    w.SetRtmpPush(wm::RtmpTarget{url.toStdString(), key.toStdString()});
    ASSERT_EQ(wm::WriterBin::Join(w, h_.Graph()), hr::S_OK);
    ASSERT_EQ(w.ConfigureFilterUsingProfile(TestProfile(320, 240, 25, 404, "96 kbps, 44 kHz, stereo CBR")), hr::S_OK);
    w.RemoveSink(0);
    h_.AddSources({.live = true});
    ASSERT_TRUE(h_.Play());
  }

  RtmpState State() {
    const auto status = h_.Writer().GetRtmpStatus();
    return status ? status->state : RtmpState::Stopped;
  }
  int Attempt() {
    const auto status = h_.Writer().GetRtmpStatus();
    return status ? status->attempt : 0;
  }
  bool WaitForState(RtmpState state, std::chrono::milliseconds timeout) {
    return WaitFor([&] { return State() == state; }, timeout);
  }

  QStringList LinesStartingWith(const QString& prefix) const {
    QStringList found;
    for (const QString& line : log_.Lines())
      if (line.startsWith(prefix)) found << line;
    return found;
  }
  // Whatever happened, the key never reached the log.
  void ExpectKeyNeverLogged() const {
    for (const QString& line : log_.Lines()) EXPECT_FALSE(line.contains(kKey)) << line.toStdString();
  }
  QString AsfUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }

  LogCapture log_;
  WriterHarness h_;
  int port_ = 0;
};

TEST_F(RtmpPush, RtmpAndHlsPlayersOfTheServerDecodeThePushedStream) {
  NginxRtmpServer nginx;
  ASSERT_TRUE(nginx.Start()) << nginx.ErrorLog().toStdString();
  Start(nginx.ServerUrl());
  ASSERT_TRUE(WaitForState(RtmpState::Live, 20s));
  EXPECT_TRUE(log_.Contains(QStringLiteral("Inf - RTMP push live: ") + nginx.ServerUrl()));

  for (const QString& url : {nginx.PlayUrl(kKey), nginx.PlaylistUrl(kKey)}) {
    SCOPED_TRACE(url.toStdString());
    if (url.endsWith(".m3u8")) {
      ASSERT_TRUE(WaitFor([&] { return !StreamOfType(Probe(url, {}), "video").isEmpty(); }, 20s));
    }
    const QJsonObject probe = Probe(url, {});
    EXPECT_EQ(StreamOfType(probe, "video")["codec_name"].toString(), "h264");
    EXPECT_EQ(StreamOfType(probe, "video")["width"].toInt(), 320);
    EXPECT_EQ(StreamOfType(probe, "audio")["codec_name"].toString(), "aac");
    EXPECT_EQ(DecodeErrors(url, 3), QString());
  }
  ExpectKeyNeverLogged();
}

TEST_F(RtmpPush, ComesBackAfterTheServerWasAwayWhileAsfPlayersWatchOn) {
  NginxRtmpServer nginx;
  ASSERT_TRUE(nginx.Start()) << nginx.ErrorLog().toStdString();
  Start(nginx.ServerUrl());
  ASSERT_TRUE(WaitForState(RtmpState::Live, 20s));
  DecodedTimeline player(AsfUrl(), DecodedTimeline::Kind::Video);
  ASSERT_TRUE(WaitFor([&] { return player.Latest() > 1.0; }, 20s)) << player.Errors().toStdString();

  const double awayFrom = player.Latest();
  nginx.Stop();
  // Away for ten seconds of the broadcast, as the ASF player sees it.
  ASSERT_TRUE(WaitFor([&] { return player.Latest() >= awayFrom + 10.0; }, 30s));
  const double backAt = player.Latest();
  ASSERT_NE(State(), RtmpState::Live);
  const int attempt = Attempt();
  ASSERT_TRUE(nginx.Start()) << nginx.ErrorLog().toStdString();
  const auto restarted = Clock::now();
  ASSERT_TRUE(WaitForState(RtmpState::Live, wm::RtmpOutput::RetryDelay(attempt) + 10s));
  const auto backAfter = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - restarted);
  RecordProperty("back_after_ms", static_cast<int>(backAfter.count()));
  std::printf("live again %lld ms after the server came back (attempt %d, retry delay %lld s)\n",
              static_cast<long long>(backAfter.count()), attempt,
              static_cast<long long>(wm::RtmpOutput::RetryDelay(attempt).count()));
  EXPECT_LE(backAfter, wm::RtmpOutput::RetryDelay(attempt) + 1s);

  // One reconnection per failure: attempts 1, 2, ... each said once, the
  // last one the one that was waiting when the server came back.
  const QStringList reconnects = LinesStartingWith(QStringLiteral("Inf - RTMP push reconnecting"));
  ASSERT_EQ(reconnects.size(), attempt) << reconnects.join('\n').toStdString();
  for (int i = 0; i < reconnects.size(); ++i)
    EXPECT_EQ(reconnects[i], QStringLiteral("Inf - RTMP push reconnecting (attempt %1)").arg(i + 1));
  // The server refusing every retry is said once.
  EXPECT_EQ(LinesStartingWith(QStringLiteral("Err - RTMP push to")).filter("refused").size(), 1)
      << log_.Lines().join('\n').toStdString();

  // The ASF player never noticed.
  ASSERT_TRUE(WaitFor([&] { return player.Latest() >= backAt + 2.0; }, 20s));
  EXPECT_TRUE(player.Playing());
  EXPECT_LT(player.LongestGap(awayFrom - 1.0, player.Latest()), 0.5);
  EXPECT_EQ(StreamOfType(Probe(nginx.PlayUrl(kKey), {}), "video")["codec_name"].toString(), "h264");
  ExpectKeyNeverLogged();
}

TEST_F(RtmpPush, AWrongAddressIsSaidOnceAndTheBroadcastGoesOn) {
  NginxRtmpServer nginx;  // only for its ports: it never runs
  struct Case {
    const char* name;
    QString url;
    RtmpState state;        // where the push settles
    const char* said;       // the line said once
  };
  const Case cases[] = {
      {"not an RTMP address", QStringLiteral("http://127.0.0.1/live"), RtmpState::Invalid,
       "Err - RTMP push: the server URL is not an rtmp:// address: http://127.0.0.1/live"},
      {"nothing listens there", nginx.ServerUrl(), RtmpState::Reconnecting, "Err - RTMP push to "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    WriterHarness h;
    const int port = FreePort();
    h.Writer().SetPort(port);
    h.Writer().SetMaxUsers(5);
    h.Writer().SetRtmpPush(wm::RtmpTarget{c.url.toStdString(), kKey.toStdString()});
    ASSERT_EQ(wm::WriterBin::Join(h.Writer(), h.Graph()), hr::S_OK);
    ASSERT_EQ(h.Writer().ConfigureFilterUsingProfile(TestProfile(320, 240, 25, 404, "96 kbps, 44 kHz, stereo CBR")),
              hr::S_OK);
    h.Writer().RemoveSink(0);
    h.AddSources({.live = true});
    ASSERT_TRUE(h.Play());
    // Past the second retry, so a reason said at every attempt would show.
    const auto attemptsMade = [&] {
      return h.Writer().GetRtmpStatus() && h.Writer().GetRtmpStatus()->attempt >= 3;
    };
    if (c.state == RtmpState::Reconnecting) {
      ASSERT_TRUE(WaitFor(attemptsMade, 20s));
    }
    ASSERT_TRUE(WaitFor([&] { return h.Writer().GetRtmpStatus()->state == c.state; }, 20s));

    QStringList said;
    for (const QString& line : log.Lines())
      if (line.startsWith(c.said)) said << line;
    EXPECT_EQ(said.size(), 1) << log.Lines().join('\n').toStdString();
    for (const QString& line : log.Lines()) EXPECT_FALSE(line.contains(kKey)) << line.toStdString();
    // The broadcast never failed: its players are served.
    EXPECT_TRUE(h.Writer().Health().failure.isEmpty()) << h.Writer().Health().failure.toStdString();
    EXPECT_EQ(StreamOfType(Probe(QStringLiteral("http://127.0.0.1:%1/").arg(port), {}), "video")["codec_name"]
                  .toString(),
              "wmv2");
  }
}

TEST(RtmpServerUrl, IsTakenApartOrRefused) {
  struct Case {
    const char* url;
    std::optional<wm::RtmpServer> expected;
  };
  const Case cases[] = {
      {"rtmp://127.0.0.1:1935/live", wm::RtmpServer{false, "127.0.0.1", 1935, "live"}},
      {"rtmp://a.rtmp.example.com/live2/", wm::RtmpServer{false, "a.rtmp.example.com", 1935, "live2"}},
      {"RTMPS://ingest.example.net/app/sub", wm::RtmpServer{true, "ingest.example.net", 443, "app/sub"}},
      {"rtmp://[::1]:1936/live", wm::RtmpServer{false, "[::1]", 1936, "live"}},
      {"rtmp://host/", std::nullopt},
      {"rtmp://host", std::nullopt},
      {"rtmp://:1935/live", std::nullopt},
      {"rtmp://host:0/live", std::nullopt},
      {"rtmp://host:65536/live", std::nullopt},
      {"rtmp://host:19x/live", std::nullopt},
      {"rtmp://user:pass@host/live", std::nullopt},
      {"rtmp://host/live now", std::nullopt},
      {"http://host/live", std::nullopt},
      {"host/live", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const auto parsed = wm::ParseRtmpServer(c.url);
    ASSERT_EQ(parsed.has_value(), c.expected.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->secure, c.expected->secure);
    EXPECT_EQ(parsed->host, c.expected->host);
    EXPECT_EQ(parsed->port, c.expected->port);
    EXPECT_EQ(parsed->application, c.expected->application);
  }
  EXPECT_TRUE(wm::IsUsableStreamKey("abcd-efgh-1234?token=x"));
  EXPECT_FALSE(wm::IsUsableStreamKey(""));
  EXPECT_FALSE(wm::IsUsableStreamKey("two words"));
}

}  // namespace
}  // namespace vantora::test
