// The browser stream's branch on its own: raw pictures and sound pushed
// into stand-ins for the writer's raw tees come out as live WebM, to a
// viewer there from the start and to one who comes later.

#include <gst/check/gstharness.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/GstHandles.h"
#include "platform/MediaPlatform.h"
#include "platform/wm/WebmBranch.h"
#include "platform/wm/WebmFanOut.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

using namespace std::chrono_literals;

const std::string kEbmlMagic("\x1A\x45\xDF\xA3", 4);
const std::string kClusterId("\x1F\x43\xB6\x75", 4);

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kFps = 25;
constexpr int kRate = 48000;
constexpr int kChannels = 2;

struct HarnessDeleter {
  void operator()(GstHarness* h) const { gst_harness_teardown(h); }
};
using HarnessPtr = std::unique_ptr<GstHarness, HarnessDeleter>;

// What one viewer received, in order; filled on the branch's thread.
class Viewer {
 public:
  wm::WebmFanOut::Subscriber Subscriber() {
    return {[this](std::string header) {
              std::lock_guard lock(mutex_);
              pieces_.push_back({std::move(header), false, true});
            },
            [this](std::string data, bool key) {
              std::lock_guard lock(mutex_);
              pieces_.push_back({std::move(data), key, false});
            }};
  }
  struct Piece {
    std::string bytes;
    bool key;
    bool header;
  };
  std::vector<Piece> Pieces() const {
    std::lock_guard lock(mutex_);
    return pieces_;
  }
  int KeyClusters() const {
    int n = 0;
    for (const Piece& p : Pieces()) n += p.key && !p.header;
    return n;
  }
  // The data after the header, as one byte stream.
  std::string Data() const {
    std::string all;
    for (const Piece& p : Pieces())
      if (!p.header) all += p.bytes;
    return all;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Piece> pieces_;
};

// A bin standing in for the writer's: a raw tee per stream behind the pads
// "video" and "audio", each fed by a harness.
class RawTees {
 public:
  RawTees(bool video, bool audio) {
    InitMediaPlatform();
    bin_ = gst::ElementRef::Adopt(gst_bin_new("writer"));
    for (auto [wanted, name, tee] : {std::tuple{video, "video", &videoTee_}, std::tuple{audio, "audio", &audioTee_}}) {
      if (!wanted) continue;
      *tee = gst_element_factory_make("tee", nullptr);
      g_object_set(*tee, "allow-not-linked", TRUE, nullptr);
      gst_bin_add(GST_BIN(bin_.get()), *tee);
      const gst::PadRef sink = gst::PadRef::Adopt(gst_element_get_static_pad(*tee, "sink"));
      gst_element_add_pad(bin_.get(), gst_ghost_pad_new(name, sink.get()));
    }
    if (video) video_.reset(gst_harness_new_with_element(bin_.get(), "video", nullptr));
    if (audio) audio_.reset(gst_harness_new_with_element(bin_.get(), "audio", nullptr));
    // Running before the stream's first events arrive.
    gst_element_set_state(bin_.get(), GST_STATE_PLAYING);
    if (video)
      gst_harness_set_src_caps_str(video_.get(), "video/x-raw,format=I420,width=160,height=120,framerate=25/1,"
                                                 "pixel-aspect-ratio=1/1");
    if (audio)
      gst_harness_set_src_caps_str(audio_.get(), "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=2");
  }
  ~RawTees() {
    video_.reset();
    audio_.reset();
    gst_element_set_state(bin_.get(), GST_STATE_NULL);
  }

  GstBin* Bin() const { return GST_BIN(bin_.get()); }
  GstElement* VideoTee() const { return videoTee_; }
  GstElement* AudioTee() const { return audioTee_; }

  // One picture and its 40 ms of sound, time-stamped from zero on.
  bool PushFrame() {
    const GstClockTime pts = gst_util_uint64_scale(frame_, GST_SECOND, kFps);
    const GstClockTime duration = GST_SECOND / kFps;
    ++frame_;
    if (video_) {
      const gsize size = kWidth * kHeight * 3 / 2;
      GstBuffer* picture = gst_buffer_new_allocate(nullptr, size, nullptr);
      // A moving gradient, so the encoder has something to code.
      GstMapInfo map;
      gst_buffer_map(picture, &map, GST_MAP_WRITE);
      for (gsize i = 0; i < size; ++i) map.data[i] = static_cast<guint8>((i + frame_ * 3) & 0xff);
      gst_buffer_unmap(picture, &map);
      GST_BUFFER_PTS(picture) = pts;
      GST_BUFFER_DURATION(picture) = duration;
      if (gst_harness_push(video_.get(), picture) != GST_FLOW_OK) return false;
    }
    if (audio_) {
      const gsize samples = kRate / kFps;
      GstBuffer* sound = gst_buffer_new_allocate(nullptr, samples * kChannels * 2, nullptr);
      gst_buffer_memset(sound, 0, 0, samples * kChannels * 2);
      GST_BUFFER_PTS(sound) = pts;
      GST_BUFFER_DURATION(sound) = duration;
      if (gst_harness_push(audio_.get(), sound) != GST_FLOW_OK) return false;
    }
    return true;
  }

  // Pushes frames until `done` holds, at most `limit` of them.
  bool PushUntil(const std::function<bool()>& done, int limit = 400) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      if (!PushFrame()) return false;
      // The branch encodes on its own threads; give them the frame.
      WaitFor(done, 20ms);
    }
    return WaitFor(done, 5s);
  }

 private:
  gst::ElementRef bin_;
  GstElement* videoTee_ = nullptr;
  GstElement* audioTee_ = nullptr;
  HarnessPtr video_;
  HarnessPtr audio_;
  int frame_ = 0;
};

struct BranchCase {
  const char* name;
  bool video;
  bool audio;
  std::vector<std::string> codecs;  // the codec ids the header names
};

void PrintTo(const BranchCase& c, std::ostream* os) { *os << c.name; }

class WebmBranchHarness : public testing::TestWithParam<BranchCase> {};

TEST_P(WebmBranchHarness, HeaderFirstKeyClusterAtStartAndALateViewerGetsBoth) {
  const BranchCase c = GetParam();
  // The viewers outlive the branch that calls them.
  Viewer first, late;
  RawTees tees(c.video, c.audio);
  auto out = std::make_shared<wm::WebmFanOut>();
  out->Add(first.Subscriber());
  wm::WebmBranch branch(out);
  wm::WebmBranch::Settings settings;
  settings.keyFrameDistance = 10;
  ASSERT_EQ(branch.Join(tees.Bin(), tees.VideoTee(), tees.AudioTee(), settings), hr::S_OK);

  // Two key clusters: the second is one a later viewer can start at.
  ASSERT_TRUE(tees.PushUntil([&] { return first.KeyClusters() >= 2; })) << first.Pieces().size() << " pieces";
  const auto pieces = first.Pieces();
  ASSERT_GE(pieces.size(), 2u);
  EXPECT_TRUE(pieces[0].header);
  EXPECT_EQ(pieces[0].bytes.substr(0, 4), kEbmlMagic);
  for (const std::string& codec : c.codecs) EXPECT_NE(pieces[0].bytes.find(codec), std::string::npos) << codec;
  EXPECT_FALSE(pieces[1].header);
  EXPECT_TRUE(pieces[1].key) << "the stream starts with a key cluster";
  EXPECT_EQ(pieces[1].bytes.substr(0, 4), kClusterId);

  out->Add(late.Subscriber());
  ASSERT_TRUE(tees.PushUntil([&] { return late.KeyClusters() >= 2; }));
  const auto joined = late.Pieces();
  ASSERT_GE(joined.size(), 2u);
  EXPECT_TRUE(joined[0].header);
  EXPECT_EQ(joined[0].bytes, pieces[0].bytes) << "the same stream header";
  EXPECT_TRUE(joined[1].key) << "a late viewer starts at a key cluster";
  EXPECT_EQ(joined[1].bytes.substr(0, 4), kClusterId);
  branch.Leave();
  // Nothing lost or doubled: what the late viewer got is the end of the
  // whole stream.
  const std::string all = first.Data();
  const std::string tail = late.Data();
  ASSERT_LE(tail.size(), all.size());
  EXPECT_EQ(all.compare(all.size() - tail.size(), tail.size(), tail), 0);

  // A player decodes the late viewer's stream without an error.
  QTemporaryDir dir;
  const QString file = dir.filePath("late.webm");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(joined[0].bytes.data(), static_cast<qint64>(joined[0].bytes.size()));
    f.write(tail.data(), static_cast<qint64>(tail.size()));
  }
  QProcess decode;
  decode.start("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"});
  ASSERT_TRUE(decode.waitForFinished(60000));
  EXPECT_EQ(decode.exitCode(), 0);
  EXPECT_EQ(QString::fromUtf8(decode.readAllStandardError()).trimmed(), QString());
}

INSTANTIATE_TEST_SUITE_P(Streams, WebmBranchHarness,
                         testing::Values(BranchCase{"PicturesAndSound", true, true, {"V_VP8", "A_OPUS"}},
                                         BranchCase{"PicturesOnly", true, false, {"V_VP8"}},
                                         BranchCase{"SoundOnly", false, true, {"A_OPUS"}}),
                         [](const testing::TestParamInfo<BranchCase>& info) { return info.param.name; });

// A viewer removed is never called again, while the stream goes on for the
// others; the fan-out keeps nothing of a stream that ended.
TEST(WebmFanOut, RemovedViewerGetsNothingAndAnEndedStreamIsNotReplayed) {
  wm::WebmFanOut out;
  Viewer stays, goes;
  out.Add(stays.Subscriber());
  const wm::WebmFanOut::Id id = out.Add(goes.Subscriber());
  out.Header("H");
  out.Data("K1", true);
  out.Remove(id);
  out.Data("D1", false);
  EXPECT_EQ(goes.Data(), "K1");
  EXPECT_EQ(stays.Data(), "K1D1");

  out.Reset();
  Viewer after;
  out.Add(after.Subscriber());
  EXPECT_TRUE(after.Pieces().empty()) << "nothing of the ended stream";
  out.Data("D2", false);
  EXPECT_TRUE(after.Pieces().empty()) << "no data before a header and a key cluster";
  out.Header("H2");
  out.Data("D3", false);
  out.Data("K2", true);
  EXPECT_EQ(after.Data(), "K2");
}

}  // namespace
}  // namespace vantora::test
