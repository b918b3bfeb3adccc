// Browsers on a writer's port: the page, the live WebM stream and its branch
// that runs only while browsers watch, next to unchanged ASF answers.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>

#include "WriterHarness.h"
#include "platform/GstHandles.h"
#include "support/StreamProbe.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

using namespace std::chrono_literals;

const QByteArray kEbmlMagic("\x1A\x45\xDF\xA3", 4);
const QByteArray kClusterId("\x1F\x43\xB6\x75", 4);
constexpr char kBrowserAccept[] = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

// The factory names of every element in the graph, at any depth.
QStringList GraphElements(GstBin* graph) {
  QStringList names;
  gst::IteratorPtr it(gst_bin_iterate_recurse(graph));
  GValue item = G_VALUE_INIT;
  while (gst_iterator_next(it.get(), &item) == GST_ITERATOR_OK) {
    auto* element = GST_ELEMENT(g_value_get_object(&item));
    GstElementFactory* factory = gst_element_get_factory(element);
    names << QString::fromUtf8(factory ? GST_OBJECT_NAME(factory) : GST_OBJECT_NAME(element));
    g_value_reset(&item);
  }
  g_value_unset(&item);
  return names;
}

class BrowserWriter : public ::testing::Test {
 protected:
  void Start(int maxUsers, const QString& title = "Live title") {
    port_ = FreePort();
    TASFWriter& w = h_.Writer();
    w.SetPort(port_);
    w.SetMaxUsers(maxUsers);
    ASSERT_EQ(wm::WriterBin::Join(w, h_.Graph()), hr::S_OK);
    ASSERT_EQ(w.ConfigureFilterUsingProfile(TestProfile(320, 240, 25, 404, "96 kbps, 44 kHz, stereo CBR")), hr::S_OK);
    w.AddAttribute(0, "Title", title);
    w.AddAttribute(0, "Description", "About <b>this</b>");
    w.RemoveSink(0);
    h_.AddSources({.live = true});
    ASSERT_TRUE(h_.Play());
  }

  int Count() {
    int n = -1;
    h_.Writer().GetClientCount(n);
    return n;
  }

  GstBin* WriterPipeline() { return GST_BIN(wm::WriterBin::Pipeline(h_.Writer()).get()); }
  bool BranchInGraph() { return GraphElements(WriterPipeline()).contains("vp8enc"); }

  std::unique_ptr<QTcpSocket> Send(const QByteArray& request) {
    auto s = std::make_unique<QTcpSocket>();
    s->connectToHost("127.0.0.1", port_);
    EXPECT_TRUE(s->waitForConnected(5000));
    s->write(request);
    return s;
  }

  // Reads while the event loop runs (the branch joins on it) until `done`
  // holds for what arrived or the peer closes.
  static QByteArray ReadUntil(QTcpSocket& s, const std::function<bool(const QByteArray&)>& done,
                              std::chrono::milliseconds timeout = 20s) {
    QByteArray data;
    WaitFor([&] {
      data += s.readAll();
      return done(data) || s.state() == QAbstractSocket::UnconnectedState;
    }, timeout);
    return data + s.readAll();
  }
  // A whole answer, up to the peer's close.
  static QByteArray Get(QTcpSocket& s) { return ReadUntil(s, [](const QByteArray&) { return false; }, 10s); }
  static QByteArray BodyOf(const QByteArray& answer) { return answer.mid(answer.indexOf("\r\n\r\n") + 4); }

  WriterHarness h_;
  int port_ = 0;
};

struct SlashCase {
  const char* accept;  // the Accept header, none when null
  const char* contentType;
};

class SlashAnswers : public BrowserWriter, public testing::WithParamInterface<SlashCase> {};

TEST_P(SlashAnswers, PlayersGetTheStreamAndBrowsersThePage) {
  Start(5);
  QByteArray request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (GetParam().accept) request += QByteArray("Accept: ") + GetParam().accept + "\r\n";
  auto s = Send(request + "\r\n");
  const QByteArray answer = ReadUntil(*s, [](const QByteArray& d) { return d.size() > 8192; });
  EXPECT_TRUE(answer.startsWith("HTTP/1.0 200 OK")) << answer.left(200).constData();
  EXPECT_TRUE(answer.contains(QByteArray("Content-Type: ") + GetParam().contentType)) << answer.left(300).constData();
}

INSTANTIATE_TEST_SUITE_P(Accept, SlashAnswers,
                         testing::Values(SlashCase{"*/*", "video/x-ms-asf"}, SlashCase{nullptr, "video/x-ms-asf"},
                                         SlashCase{"video/x-ms-asf, */*", "video/x-ms-asf"},
                                         SlashCase{kBrowserAccept, "text/html; charset=utf-8"}));

TEST_F(BrowserWriter, PageShowsEscapedTextsAddressesAndTheViewerCount) {
  Start(5, "<script>alert(\"x\")</script> & 'q'");
  auto page = Send(QByteArray("GET / HTTP/1.1\r\nHost: \"><img src=x>:8080\r\nAccept: ") + kBrowserAccept +
                   "\r\n\r\n");
  const QByteArray html = BodyOf(Get(*page));
  EXPECT_TRUE(html.contains("<h1 id=\"title\">&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;q&#39;</h1>"))
      << html.constData();
  EXPECT_FALSE(html.contains("<script>alert"));
  EXPECT_TRUE(html.contains("About &lt;b&gt;this&lt;/b&gt;"));
  EXPECT_TRUE(html.contains("http://&quot;&gt;&lt;img src=x&gt;:8080/"));
  EXPECT_TRUE(html.contains("mms://&quot;&gt;&lt;img src=x&gt;:8080/"));
  EXPECT_FALSE(html.contains("<img"));
  EXPECT_TRUE(html.contains("<video id=\"video\""));

  auto player = Send("GET / HTTP/1.0\r\n\r\n");
  ASSERT_TRUE(WaitFor([&] { return Count() == 1; }, 10s));
  auto count = Send("GET /viewers.json HTTP/1.1\r\n\r\n");
  const QByteArray counted = Get(*count);
  EXPECT_TRUE(counted.contains("Content-Type: application/json"));
  EXPECT_EQ(BodyOf(counted), "{\"viewers\":1,\"limit\":5,\"state\":\"on\"}");
}

// The branch is not in the graph until a browser asks, starts its stream
// with a key frame, gives a later viewer the header and the last key frame's
// cluster, and leaves a few seconds after the last viewer; the ASF side runs
// on throughout.
TEST_F(BrowserWriter, BranchJoinsForTheFirstViewerAndLeavesAfterTheLast) {
  Start(5);
  auto player = Send("GET / HTTP/1.0\r\n\r\n");
  ASSERT_TRUE(WaitFor([&] { return Count() == 1; }, 10s));
  EXPECT_FALSE(BranchInGraph()) << GraphElements(WriterPipeline()).join(' ').toStdString();

  auto first = Send("GET /live.webm?first HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  const QByteArray start = ReadUntil(*first, [](const QByteArray& d) { return d.size() > 64 * 1024; });
  EXPECT_TRUE(BranchInGraph());
  ASSERT_TRUE(start.startsWith("HTTP/1.0 200 OK")) << start.left(200).constData();
  EXPECT_TRUE(start.contains("Content-Type: video/webm"));
  const QByteArray body = BodyOf(start);
  EXPECT_TRUE(body.startsWith(kEbmlMagic));
  EXPECT_TRUE(WaitFor([&] { return Count() == 2; }, 5s));

  QTemporaryDir dir;
  QFile saved(dir.filePath("first.webm"));
  ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
  saved.write(body);
  saved.close();
  const QJsonObject probe = Probe(saved.fileName(), {});
  EXPECT_EQ(StreamOfType(probe, "video")["codec_name"].toString(), "vp8");
  EXPECT_EQ(StreamOfType(probe, "video")["width"].toInt(), 320);
  EXPECT_EQ(StreamOfType(probe, "video")["height"].toInt(), 240);
  EXPECT_EQ(StreamOfType(probe, "audio")["codec_name"].toString(), "opus");
  // Nothing but WebM on the way: every packet decodes.
  QProcess decode;
  decode.start("ffmpeg", {"-v", "error", "-i", saved.fileName(), "-f", "null", "-"});
  ASSERT_TRUE(decode.waitForFinished(60000));
  EXPECT_EQ(decode.readAllStandardError().toStdString(), "");
  // The first picture decodes on its own: a key frame.
  const QString frames = QString::fromUtf8(RunTool(
      "ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries", "frame=key_frame", "-read_intervals",
                  "%+#1", "-of", "csv=p=0", saved.fileName()}).toUtf8());
  EXPECT_EQ(frames.trimmed().left(1), "1") << frames.toStdString();

  // A later viewer: the header, then a cluster that starts with a key frame.
  auto later = Send("GET /live.webm?later HTTP/1.1\r\n\r\n");
  const QByteArray laterBody = BodyOf(ReadUntil(*later, [](const QByteArray& d) { return d.size() > 16 * 1024; }));
  ASSERT_TRUE(laterBody.startsWith(kEbmlMagic));
  const int header = body.indexOf(kClusterId);
  ASSERT_GT(header, 0);
  EXPECT_EQ(laterBody.left(header), body.left(header)) << "the same stream header";
  EXPECT_EQ(laterBody.mid(header, 4), kClusterId);
  EXPECT_TRUE(WaitFor([&] { return Count() == 3; }, 5s));

  first.reset();
  later.reset();
  EXPECT_TRUE(WaitFor([&] { return Count() == 1; }, 5s));
  EXPECT_TRUE(WaitFor([&] { return !BranchInGraph(); }, 15s)) << GraphElements(WriterPipeline()).join(' ').toStdString();
  // The ASF player never noticed.
  EXPECT_EQ(Count(), 1);
  EXPECT_GT(ReadUntil(*player, [](const QByteArray& d) { return d.size() > 32 * 1024; }, 10s).size(), 32 * 1024);

  // And it comes back for the next browser.
  auto again = Send("GET /live.webm HTTP/1.1\r\n\r\n");
  const QByteArray rejoined = ReadUntil(*again, [](const QByteArray& d) { return d.size() > 8 * 1024; });
  EXPECT_TRUE(BodyOf(rejoined).startsWith(kEbmlMagic)) << rejoined.left(300).toHex().constData();
}

TEST_F(BrowserWriter, BrowserViewersCountTowardTheClientLimit) {
  Start(1);
  auto viewer = Send("GET /live.webm?a HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(ReadUntil(*viewer, [](const QByteArray& d) { return d.size() > 4096; }).startsWith("HTTP/1.0 200 OK"));
  ASSERT_TRUE(WaitFor([&] { return Count() == 1; }, 5s));
  auto player = Send("GET / HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(Get(*player).startsWith("HTTP/1.0 503"));
  auto secondViewer = Send("GET /live.webm?b HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(Get(*secondViewer).startsWith("HTTP/1.0 503"));
  auto page = Send(QByteArray("GET / HTTP/1.1\r\nAccept: ") + kBrowserAccept + "\r\n\r\n");
  const QByteArray full = Get(*page);
  EXPECT_TRUE(full.startsWith("HTTP/1.0 200 OK"));
  EXPECT_TRUE(full.contains("This broadcast is full."));
  EXPECT_FALSE(full.contains("<video"));
  // The same page asking again (as browsers do when playback starts) is the
  // same viewer: served, and counted once.
  auto again = Send("GET /live.webm?a HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(ReadUntil(*again, [](const QByteArray& d) { return d.size() > 4096; }).startsWith("HTTP/1.0 200 OK"));
  EXPECT_EQ(Count(), 1);
  again.reset();

  // The other way round: a player holds the place.
  viewer.reset();
  ASSERT_TRUE(WaitFor([&] { return Count() == 0; }, 5s));
  auto holder = Send("GET / HTTP/1.0\r\n\r\n");
  ASSERT_TRUE(WaitFor([&] { return Count() == 1; }, 10s));
  auto refused = Send("GET /live.webm HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(Get(*refused).startsWith("HTTP/1.0 503"));
}

}  // namespace
}  // namespace vantora::test
