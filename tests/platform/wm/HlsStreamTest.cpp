// HLS on a writer's port: the playlist and its segments as players and
// caches meet them, the viewers it counts, and Chromium's own player.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "support/HlsFetch.h"
#include "WriterHarness.h"
#include "platform/GstHandles.h"
#include "platform/wm/HlsPlaylist.h"
#include "support/StreamProbe.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

using namespace std::chrono_literals;

// Checks the HLS side of a writer, first the playlist on its own and then over HTTP with real
// players. The playlist test adds segments made here, one 188-byte transport packet each with a
// chosen duration, and parses the text that comes out. The HlsWriter tests start a live writer on
// a free port, fetch through Get or run ffmpeg, ffprobe and Chromium against it, and watch the
// viewer count and the encoding branch. Fetching is what drives both: it brings the branch into
// the graph and keeps a viewer counted.
wm::TsSegment SegmentOf(double seconds) { return {std::string(188, 'x'), seconds}; }

TEST(HlsPlaylist, SlidesOverSixSegmentsAndMarksEveryRestart) {
  // Numbering starts at 1000, so the first three segments are run-1000 to run-1002.
  wm::HlsPlaylist playlist(1000, "run");
  EXPECT_FALSE(playlist.Playable());
  for (int i = 0; i < 3; ++i) playlist.Add(SegmentOf(1.0));
  EXPECT_TRUE(playlist.Playable());
  // The next segment added, run-1003, begins the new encoding and carries the discontinuity mark.
  // Until enough new segments follow, the playlist is not playable although it still holds old
  // ones.
  playlist.Break();
  EXPECT_FALSE(playlist.Playable()) << "a player would start on the old encoding";
  playlist.Add(SegmentOf(1.4));
  for (int i = 0; i < 3; ++i) playlist.Add(SegmentOf(0.96));
  EXPECT_TRUE(playlist.Playable());
  Playlist p = ParsePlaylist(QByteArray::fromStdString(playlist.Text()));
  ASSERT_TRUE(p.valid);
  // Seven segments were added, 1000 to 1006, and the window holds six, so 1000 has dropped out of
  // the text.
  EXPECT_EQ(p.sequence, 1001);
  EXPECT_EQ(p.names, QStringList({"run-1001.ts", "run-1002.ts", "run-1003.ts", "run-1004.ts", "run-1005.ts",
                                  "run-1006.ts"}));
  EXPECT_EQ(p.discontinuities, 1);
  EXPECT_EQ(p.discontinuitySequence, 0);
  EXPECT_EQ(p.targetDuration, 1) << "1.4 s rounds to the target of 1 s";
  // Once the restart's segment has left the window, the head counts it.
  for (int i = 0; i < 4; ++i) playlist.Add(SegmentOf(1.6));
  // The four additions are 1007 to 1010, which moves the window to 1005 to 1010. The marked
  // segment 1003 is now behind it, so its mark moves into the discontinuity sequence, and 1.6 s
  // rounds the target up to 2.
  p = ParsePlaylist(QByteArray::fromStdString(playlist.Text()));
  EXPECT_EQ(p.sequence, 1005);
  EXPECT_EQ(p.discontinuities, 0);
  EXPECT_EQ(p.discontinuitySequence, 1);
  EXPECT_EQ(p.targetDuration, 2);
  // Kept a little past the window; nothing else is found.
  EXPECT_NE(playlist.Segment("run-1001.ts"), nullptr);
  // run-1000 has been dropped and run-1011 does not exist yet. The rest are malformed: another
  // prefix, a missing suffix, no digits, a letter among the digits, a number too large for an
  // integer type, and extra path parts.
  for (const char* name : {"run-1000.ts", "run-1011.ts", "other-1005.ts", "run-1005", "run-.ts", "run-10x5.ts",
                           "run-99999999999999999999999.ts", "../run-1005.ts", "run-1005.ts/", ""})
    EXPECT_EQ(playlist.Segment(name), nullptr) << name;
}

class HlsWriter : public ::testing::Test {
 protected:
  // The port and the limit are set before the writer joins the graph, and the profile before the
  // sources are added and the graph plays. The sources are live, so segments appear at the pace of
  // real time.
  void Start(int maxUsers) {
    port_ = FreePort();
    TASFWriter& w = h_.Writer();
    w.SetPort(port_);
    w.SetMaxUsers(maxUsers);
    ASSERT_EQ(wm::WriterBin::Join(w, h_.Graph()), hr::S_OK);
    ASSERT_EQ(w.ConfigureFilterUsingProfile(TestProfile(320, 240, 25, 404, "96 kbps, 44 kHz, stereo CBR")), hr::S_OK);
    w.RemoveSink(0);
    h_.AddSources({.live = true});
    ASSERT_TRUE(h_.Play());
  }
  int Count() {
    // A count that is never filled in stays -1, which matches no number the tests wait for.
    int n = -1;
    h_.Writer().GetClientCount(n);
    return n;
  }
  // Viewers are told apart by address and User-Agent, so calls that leave `agent` out all count as
  // the same viewer.
  HttpAnswer Get(const QByteArray& path, const QByteArray& agent = "test-player") {
    return HttpGet(port_, path, agent);
  }
  QString Url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path); }
  bool BranchInGraph() {
    const gst::ElementRef pipeline = wm::WriterBin::Pipeline(h_.Writer());
    // The lookup returns a new reference, which Adopt takes over and releases after the
    // comparison.
    return gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(pipeline.get()), "H264 Branch")) != nullptr;
  }

  WriterHarness h_;
  int port_ = 0;
};

TEST_F(HlsWriter, PlayersDecodeH264AndAacFromOneSecondSegmentsFitForACache) {
  Start(5);
  // An ASF player watches throughout.
  QTcpSocket asf;
  asf.connectToHost("127.0.0.1", static_cast<quint16>(port_));
  ASSERT_TRUE(WaitFor([&] { return asf.state() == QAbstractSocket::ConnectedState; }, 5s));
  asf.write("GET / HTTP/1.0\r\n\r\n");

  // The first playlist waits for segments to start with.
  const HttpAnswer first = Get("/hls/live.m3u8");
  ASSERT_EQ(first.status, 200) << first.head.constData();
  EXPECT_EQ(first.Header("Content-Type"), "application/vnd.apple.mpegurl");
  EXPECT_EQ(first.Header("Cache-Control"), "max-age=0");
  const Playlist p = ParsePlaylist(first.body);
  ASSERT_TRUE(p.valid) << first.body.constData();
  // Three is also the number of segments at which the playlist test above finds a fresh playlist
  // playable.
  EXPECT_GE(p.names.size(), 3);
  EXPECT_EQ(p.targetDuration, 1);

  // Decodes six seconds of media and throws the pictures away; with -v error just errors are
  // printed. Reading that much of a live stream also gives the playlist time to fill its window
  // for the checks below.
  const ToolRun decoded = RunServing("ffmpeg", {"-v", "error", "-i", Url("/hls/live.m3u8"), "-t", "6", "-f", "null", "-"});
  EXPECT_TRUE(decoded.finished);
  EXPECT_EQ(decoded.exitCode, 0);
  EXPECT_EQ(decoded.err, "");
  const ToolRun probed = RunServing("ffprobe", {"-v", "error", "-show_streams", "-of", "json", Url("/hls/live.m3u8")});
  const QJsonObject probe = QJsonDocument::fromJson(probed.out.toUtf8()).object();
  EXPECT_EQ(StreamOfType(probe, "video")["codec_name"].toString(), "h264");
  EXPECT_EQ(StreamOfType(probe, "video")["width"].toInt(), 320);
  EXPECT_EQ(StreamOfType(probe, "audio")["codec_name"].toString(), "aac");

  // Every segment plays on its own from a key frame, and lasts what the
  // playlist says, within the target.
  const Playlist now = ParsePlaylist(Get("/hls/live.m3u8").body);
  ASSERT_EQ(now.names.size(), 6);
  EXPECT_GT(now.sequence, p.sequence);
  QTemporaryDir dir;
  for (int i = 0; i < now.names.size(); ++i) {
    SCOPED_TRACE(now.names[i].toStdString());
    // A duration may exceed the target as long as it rounds to it: with a target of 1, up to 1.5
    // s.
    EXPECT_LE(now.durations[i], now.targetDuration + 0.5);
    EXPECT_GE(now.durations[i], 0.5);
    // The window slides on while this loop runs ffprobe, so a listed name may have left the
    // playlist by now. It is still served because segments are kept for a while past the window.
    const HttpAnswer segment = Get("/hls/" + now.names[i].toUtf8());
    ASSERT_EQ(segment.status, 200);
    EXPECT_EQ(segment.Header("Content-Type"), "video/mp2t");
    EXPECT_EQ(segment.Header("Cache-Control"), "public, max-age=31536000, immutable");
    QFile file(dir.filePath(now.names[i]));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(segment.body);
    file.close();
    // ffprobe prints one line per video frame, 1 for a key frame, so the first character tells
    // about the first frame.
    const ToolRun frames = RunServing("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                                                  "frame=key_frame", "-of", "csv=p=0", file.fileName()});
    EXPECT_EQ(frames.err, "");
    EXPECT_TRUE(frames.out.startsWith("1")) << frames.out.left(40).toStdString();
  }
  // A name has to match in full, and a path that climbs out of /hls/ does not reach the WebM
  // stream.
  EXPECT_EQ(Get("/hls/" + now.names.front().toUtf8() + "x").status, 404);
  EXPECT_EQ(Get("/hls/../live.webm").status, 404);

  // The ASF player never noticed.
  QByteArray asfData;
  EXPECT_TRUE(WaitFor([&] {
    asfData += asf.readAll();
    return asfData.size() > 200 * 1024;
  }, 10s));
  EXPECT_EQ(asf.state(), QAbstractSocket::ConnectedState);
}

TEST_F(HlsWriter, ViewersAreOneAddressWithOneUserAgentAndCountTowardTheLimit) {
  Start(2);
  ASSERT_EQ(Get("/hls/live.m3u8", "phone-a").status, 200);
  ASSERT_EQ(Get("/hls/live.m3u8", "phone-b").status, 200);
  // The second request from phone-a must not take another place: three requests, two viewers.
  ASSERT_EQ(Get("/hls/live.m3u8", "phone-a").status, 200);
  EXPECT_TRUE(WaitFor([&] { return Count() == 2; }, 5s));
  EXPECT_TRUE(WaitFor([&] {
    const auto clients = h_.Writer().Clients();
    return clients.size() == 2 && clients[0].protocol == "HLS" && clients[1].protocol == "HLS";
  }, 5s));
  // Past the limit: a new HLS viewer and an ASF player are turned away,
  // a known one goes on.
  EXPECT_EQ(Get("/hls/live.m3u8", "phone-c").status, 503);
  // ASF players and HLS viewers share one limit, so two HLS viewers fill it for both.
  EXPECT_EQ(Get("/", "asf-player").status, 503);
  const Playlist p = ParsePlaylist(Get("/hls/live.m3u8", "phone-b").body);
  ASSERT_FALSE(p.names.isEmpty());
  EXPECT_EQ(Get("/hls/" + p.names.back().toUtf8(), "phone-b").status, 200);
  // A viewer that stopped fetching leaves the count.
  EXPECT_TRUE(WaitFor([&] {
    Get("/hls/live.m3u8", "phone-b");
    return Count() == 1;
  }, 20s));
  EXPECT_EQ(Get("/hls/live.m3u8", "phone-c").status, 200);
}

TEST_F(HlsWriter, EncodesOnlyWhilePlayersFetchAndMarksTheRestart) {
  Start(5);
  EXPECT_FALSE(BranchInGraph());
  const Playlist before = ParsePlaylist(Get("/hls/live.m3u8").body);
  ASSERT_TRUE(before.valid);
  EXPECT_TRUE(BranchInGraph());
  // Thirty seconds after the last fetch the encoding leaves; the playlist stays.
  EXPECT_TRUE(WaitFor([&] { return !BranchInGraph(); }, 45s));
  // The next player brings it back: a new encoding, so a discontinuity.
  const Playlist after = ParsePlaylist(Get("/hls/live.m3u8").body);
  EXPECT_TRUE(BranchInGraph());
  // Numbering goes on across the restart instead of starting over, so a player or cache never
  // meets an old name with new content.
  EXPECT_GT(after.sequence, before.sequence);
  // The window still holds segments of the old encoding, with a single mark where the new one
  // begins.
  EXPECT_EQ(after.discontinuities, 1) << after.names.join(' ').toStdString();
  const ToolRun decoded = RunServing("ffmpeg", {"-v", "error", "-i", Url("/hls/live.m3u8"), "-t", "4", "-f", "null", "-"});
  EXPECT_EQ(decoded.exitCode, 0);
  EXPECT_EQ(decoded.err, "");
}

TEST_F(HlsWriter, ChromiumPlaysThePlaylistItself) {
  Start(5);
  const ToolRun watched = RunServing("/usr/bin/python3", {VANTORA_HLS_WATCH, "--url", Url("/?hls"), "--seconds", "4"},
                                     90s);
  ASSERT_TRUE(watched.finished) << watched.err.toStdString();
  // The script reports as JSON on its standard output. Anything else parses to an empty object,
  // which the next assertion catches and explains with the script's error output.
  const QJsonObject seen = QJsonDocument::fromJson(watched.out.toUtf8()).object();
  ASSERT_FALSE(seen.isEmpty()) << watched.err.toStdString();
  EXPECT_NE(seen["native_hls"].toString(), "") << "Chromium says it plays HLS";
  EXPECT_EQ(seen["via"].toString(), "Playing the HLS stream.");
  EXPECT_TRUE(seen["started"].toBool()) << watched.out.toStdString();
  // Of the four seconds watched, one may go to starting up.
  EXPECT_GE(seen["advanced_s"].toDouble(), 3.0) << watched.out.toStdString();
}

}  // namespace
}  // namespace vantora::test
