// The writer's page watched in Debian's headless Chromium (Selenium), which
// plays it over WebRTC, while a media player decodes the ASF stream of the
// same port; and viewers coming and going in rounds, which must neither
// pause the shared source nor leave sockets or threads behind.

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include <unistd.h>

#include <chrono>
#include <string_view>

#include "WebrtcWatcher.h"
#include "WriterHarness.h"
#include "support/DecodedTimeline.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The process's open sockets and threads.
struct Footprint {
  int sockets = 0;
  int threads = 0;
};

Footprint Now() {
  Footprint f;
  for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot)) {
    char target[64] = {};
    const QByteArray link = QByteArrayLiteral("/proc/self/fd/") + fd.toLatin1();
    if (::readlink(link.constData(), target, sizeof target - 1) > 0) f.sockets += std::string_view(target).starts_with("socket:");
  }
  f.threads = static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
  return f;
}

class WebrtcBrowser : public ::testing::Test {
 protected:
  void Start() {
    port_ = FreePort();
    TASFWriter& w = h_.Writer();
    // Loopback alone: no test sends a packet off this host.
    wm::WebrtcNetwork loopback;
    loopback.addresses = {"127.0.0.1"};
    w.SetWebrtcNetwork(loopback);
    w.SetPort(port_);
    w.SetMaxUsers(10);
    ASSERT_EQ(wm::WriterBin::Join(w, h_.Graph()), hr::S_OK);
    ASSERT_EQ(w.ConfigureFilterUsingProfile(TestProfile(320, 240, 25, 404, "96 kbps, 44 kHz, stereo CBR")), hr::S_OK);
    w.RemoveSink(0);
    h_.AddSources({.live = true, .pattern = "ball"});
    ASSERT_TRUE(h_.Play());
  }
  QString Page() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }
  // The webrtcbin elements in the writer's pipeline, at any depth.
  int WebrtcBins() {
    int n = 0;
    gst::IteratorPtr it(gst_bin_iterate_recurse(GST_BIN(wm::WriterBin::Pipeline(h_.Writer()).get())));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it.get(), &item) == GST_ITERATOR_OK) {
      GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
      n += factory && g_str_equal(GST_OBJECT_NAME(factory), "webrtcbin");
      g_value_reset(&item);
    }
    g_value_unset(&item);
    return n;
  }
  int Viewers() {
    int n = -1;
    h_.Writer().GetClientCount(n);
    return n;
  }
  // What /viewers.json says.
  QJsonObject Counted() {
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port_));
    s.waitForConnected(5000);
    s.write("GET /viewers.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray data;
    WaitFor([&] {
      data += s.readAll();
      return s.state() == QAbstractSocket::UnconnectedState;
    }, 10s);
    data += s.readAll();
    return QJsonDocument::fromJson(data.mid(data.indexOf("\r\n\r\n") + 4)).object();
  }

  WriterHarness h_;
  int port_ = 0;
};

TEST_F(WebrtcBrowser, PagePlaysOverWebrtcWhileAPlayerDecodesTheAsfStream) {
  Start();
  DecodedTimeline player(Page(), DecodedTimeline::Kind::Video);
  ASSERT_TRUE(WaitFor([&] { return player.Latest() > 1.0; }, 30s)) << player.Errors().toStdString();

  WebrtcWatcher browser({QStringLiteral("watch"), QStringLiteral("--url"), Page()});
  const double playerBefore = player.Latest();
  const QJsonObject seen = browser.Next(120s);
  ASSERT_FALSE(seen.isEmpty()) << "no report from the browser (are chromium, chromium-driver and python3-selenium "
                                  "installed?)";
  EXPECT_FALSE(seen.contains("exception"));
  EXPECT_EQ(seen["via"].toString(), QStringLiteral("Playing over WebRTC."));
  EXPECT_EQ(seen["pc"].toString(), QStringLiteral("connected"));
  EXPECT_GE(seen["advance_s"].toDouble(), 2.0);
  EXPECT_GE(seen["fps"].toDouble(), 20.0);
  EXPECT_EQ(seen["paused"].toBool(true), false);

  // The WebRTC viewer is counted and listed as such while it watches.
  EXPECT_EQ(Viewers(), 2);
  EXPECT_EQ(Counted()["viewers"].toInt(), 2);
  int webrtc = 0;
  for (const auto& c : h_.Writer().Clients()) webrtc += c.protocol == "WebRTC";
  EXPECT_EQ(webrtc, 1);
  // The player went on decoding all the while.
  EXPECT_GE(player.Latest() - playerBefore, seen["over_s"].toDouble()) << player.Errors().toStdString();
  EXPECT_TRUE(player.Playing());

  browser.GoOn();
  EXPECT_TRUE(WaitFor([&] { return Viewers() == 1; }, 20s)) << "the page left without a DELETE";
}

TEST_F(WebrtcBrowser, ViewersComeAndGoWithoutPausingTheSourceOrLeavingSocketsAndThreads) {
  Start();
  DecodedTimeline player(Page(), DecodedTimeline::Kind::Video);
  ASSERT_TRUE(WaitFor([&] { return player.Latest() > 1.0; }, 30s)) << player.Errors().toStdString();
  // GStreamer's clock starts its thread and wake-up sockets for timed
  // waits, and GLib its worker thread, once in a process's life: with the
  // first viewer, who comes and goes before the baseline is taken.
  WebrtcWatcher browser({QStringLiteral("rounds"), QStringLiteral("--url"), Page(), QStringLiteral("--rounds"),
                         QStringLiteral("3"), QStringLiteral("--viewers"), QStringLiteral("5"),
                         QStringLiteral("--warmup")});
  ASSERT_TRUE(browser.Next(90s)["ready"].toBool());
  ASSERT_TRUE(WaitFor([&] { return Viewers() == 1 && WebrtcBins() == 0; }, 20s));
  const Footprint baseline = Now();
  const double streamStart = player.Latest();
  const auto wallStart = Clock::now();
  browser.GoOn();

  for (int round = 1; round <= 3; ++round) {
    const QJsonObject joined = browser.Next(120s);
    ASSERT_EQ(joined["round"].toInt(), round);
    const QJsonArray states = joined["joined"].toArray();
    ASSERT_EQ(states.size(), 5);
    for (const auto& state : states) EXPECT_EQ(state.toObject()["pc"].toString(), QStringLiteral("connected"));
    EXPECT_EQ(Viewers(), 6);
    browser.GoOn();
    ASSERT_TRUE(browser.Next(60s)["left"].toBool());
    EXPECT_TRUE(WaitFor([&] { return Viewers() == 1 && WebrtcBins() == 0; }, 20s))
        << "round " << round << ": " << Viewers() << " viewers, " << WebrtcBins() << " branches";
    browser.GoOn();
  }

  // The player saw the source go on at its pace: no hole in the stream's
  // time, none in the time it arrived at.
  const double streamed = player.Latest() - streamStart;
  const double elapsed = std::chrono::duration<double>(Clock::now() - wallStart).count();
  EXPECT_GE(streamed, elapsed - 1.5) << "the stream fell behind the clock";
  EXPECT_LE(player.LongestGap(streamStart, player.Latest()), 0.5);
  EXPECT_TRUE(player.Playing()) << player.Errors().toStdString();

  // GLib ends its idle worker threads after 15 s.
  Footprint now;
  EXPECT_TRUE(WaitFor([&] {
    now = Now();
    return now.sockets <= baseline.sockets && now.threads <= baseline.threads;
  }, 40s))
      << "sockets " << now.sockets << " (were " << baseline.sockets << "), threads " << now.threads << " (were "
      << baseline.threads << ")";
}

}  // namespace
}  // namespace vantora::test
