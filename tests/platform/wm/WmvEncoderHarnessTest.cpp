// The WMV encoder element on its own, driven by a GstHarness: what reaches
// the muxer for a table of encoder settings.

#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/GstHandles.h"
#include "platform/MediaPlatform.h"
#include "platform/wm/WmvEncoder.h"

namespace vantora::wm {
namespace {

struct HarnessTeardown {
  void operator()(GstHarness* h) const { gst_harness_teardown(h); }
};
using HarnessPtr = std::unique_ptr<GstHarness, HarnessTeardown>;

struct EncoderCase {
  const char* name;
  int wmvVersion;
  int width, height, fps;
  const char* pattern;  // videotestsrc pattern of the pictures
  int bitrate;          // bit/s
  int bufferWindowMs;
  int keyframeInterval;  // frames, 0 = two seconds
  int frames;
  int forceKeyAt;  // frame asked to be a key frame from downstream, -1 none
};

struct Encoded {
  GstClockTime pts;
  std::size_t size;
  bool key;
};

struct EncoderRun {
  gst::CapsPtr caps;
  std::vector<Encoded> frames;
};

EncoderRun Encode(const EncoderCase& c) {
  HarnessPtr h(gst_harness_new(kWmvEncoderElement));
  g_object_set(h->element, "wmv-version", c.wmvVersion, "bitrate", c.bitrate, "buffer-window", c.bufferWindowMs,
               "keyframe-interval", c.keyframeInterval, nullptr);
  const std::string source = std::string("videotestsrc pattern=") + c.pattern +
                             " ! capsfilter caps=\"video/x-raw,format=I420,width=" + std::to_string(c.width) +
                             ",height=" + std::to_string(c.height) + ",framerate=" + std::to_string(c.fps) + "/1\"";
  gst_harness_add_src_parse(h.get(), source.c_str(), FALSE);
  for (int i = 0; i < c.frames; ++i) {
    if (i == c.forceKeyAt) {
      EXPECT_TRUE(gst_harness_push_upstream_event(
          h.get(), gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 1)));
    }
    EXPECT_EQ(gst_harness_src_crank_and_push_many(h.get(), 0, 1), GST_FLOW_OK) << "frame " << i;
  }
  EXPECT_TRUE(gst_harness_push_event(h.get(), gst_event_new_eos()));

  EncoderRun run;
  run.caps.reset(gst_pad_get_current_caps(h->sinkpad));
  while (gst::BufferPtr buffer{gst_harness_try_pull(h.get())}) {
    run.frames.push_back({GST_BUFFER_PTS(buffer.get()), gst_buffer_get_size(buffer.get()),
                          !GST_BUFFER_FLAG_IS_SET(buffer.get(), GST_BUFFER_FLAG_DELTA_UNIT)});
  }
  return run;
}

int KeyInterval(const EncoderCase& c) { return c.keyframeInterval > 0 ? c.keyframeInterval : 2 * c.fps; }

std::string CaseName(const ::testing::TestParamInfo<EncoderCase>& info) { return info.param.name; }

class WmvEncoderHarness : public ::testing::TestWithParam<EncoderCase> {
 protected:
  static void SetUpTestSuite() {
    InitMediaPlatform();
    ASSERT_TRUE(RegisterWmvEncoder());
  }
};

// Steady moving pictures with no cut, so only the cadence and a request
// from downstream (a saved file's new part) make key frames.
const EncoderCase kCadenceCases[] = {
    {"Wmv2TwoSecondsByDefault", 2, 320, 240, 25, "ball", 300000, 3000, 0, 130, -1},
    {"Wmv2EveryTenFrames", 2, 320, 240, 25, "ball", 300000, 3000, 10, 60, -1},
    {"Wmv1EveryFourFrames", 1, 176, 144, 15, "ball", 100000, 3000, 4, 40, -1},
    {"Wmv2EveryFrame", 2, 160, 120, 10, "ball", 64000, 1000, 1, 12, -1},
    {"Wmv2KeyFrameAskedForMidCadence", 2, 320, 240, 25, "ball", 300000, 3000, 25, 75, 37},
    {"Wmv1KeyFrameAskedForOnTheCadence", 1, 320, 240, 25, "ball", 300000, 3000, 10, 30, 10},
};

using WmvEncoderCadence = WmvEncoderHarness;

TEST_P(WmvEncoderCadence, OutputCapsCarryVersionSizeRateAndCodecData) {
  EncoderCase c = GetParam();
  c.frames = 2;
  const EncoderRun run = Encode(c);
  ASSERT_TRUE(run.caps);
  const GstStructure* s = gst_caps_get_structure(run.caps.get(), 0);
  EXPECT_TRUE(gst_structure_has_name(s, "video/x-wmv"));
  int version = 0, width = 0, height = 0, n = 0, d = 0;
  EXPECT_TRUE(gst_structure_get_int(s, "wmvversion", &version));
  EXPECT_EQ(version, c.wmvVersion);
  EXPECT_TRUE(gst_structure_get_int(s, "width", &width) && gst_structure_get_int(s, "height", &height));
  EXPECT_EQ(width, c.width);
  EXPECT_EQ(height, c.height);
  EXPECT_TRUE(gst_structure_get_fraction(s, "framerate", &n, &d));
  EXPECT_EQ(n, c.fps * d);
  // A WMV2 picture cannot be decoded without the sequence header the codec
  // data carries, so the muxer must find it in the caps; WMV1 has none.
  const GValue* codecData = gst_structure_get_value(s, "codec_data");
  if (c.wmvVersion == 2) {
    ASSERT_NE(codecData, nullptr);
    ASSERT_TRUE(GST_VALUE_HOLDS_BUFFER(codecData));
    EXPECT_GT(gst_buffer_get_size(gst_value_get_buffer(codecData)), 0u);
  }
}

TEST_P(WmvEncoderCadence, EveryPictureComesOutOnceWithItsTimeAndKeyFramesKeepTheCadence) {
  const EncoderCase& c = GetParam();
  const EncoderRun run = Encode(c);
  ASSERT_EQ(run.frames.size(), static_cast<std::size_t>(c.frames));
  const int interval = KeyInterval(c);
  int sinceKey = 0;
  for (int i = 0; i < c.frames; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(run.frames[i].pts, gst_util_uint64_scale_int(GST_SECOND, i, c.fps));
    EXPECT_GT(run.frames[i].size, 0u);
    // The cadence counts from the last key frame, asked for or not.
    const bool due = i == 0 || i == c.forceKeyAt || sinceKey + 1 == interval;
    EXPECT_EQ(run.frames[i].key, due);
    sinceKey = run.frames[i].key ? 0 : sinceKey + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, WmvEncoderCadence, ::testing::ValuesIn(kCadenceCases), CaseName);

// Detailed moving pictures that need more than the configured rate, so the
// rate control has to hold them to it.
const EncoderCase kRateCases[] = {
    {"Wmv2ThreeSecondWindow", 2, 320, 240, 25, "zone-plate kx2=20 ky2=20 kt=1", 300000, 3000, 0, 225, -1},
    {"Wmv1TwoSecondWindow", 1, 320, 240, 25, "zone-plate kx2=20 ky2=20 kt=1", 300000, 2000, 0, 225, -1},
    {"Wmv2LargePictureHighRate", 2, 640, 480, 30, "zone-plate kx2=40 ky2=40 kt=2", 1500000, 3000, 0, 270, -1},
    {"Wmv2KeyFrameEveryThreeSeconds", 2, 320, 240, 15, "zone-plate kx2=20 ky2=20 kt=1", 150000, 3000, 45, 225, -1},
};

using WmvEncoderRate = WmvEncoderHarness;

// Over every buffer window, from the first picture on, the bytes stay within
// the configured rate; a one-pass rate control may run over by a little when
// a window holds two key frames. The whole run uses most of the rate, so the
// rate control is not starved either.
TEST_P(WmvEncoderRate, EveryBufferWindowKeepsToTheBitRate) {
  constexpr double kWindowTolerance = 1.15;
  constexpr double kLeastUse = 0.8;
  const EncoderCase& c = GetParam();
  const EncoderRun run = Encode(c);
  const std::size_t window = static_cast<std::size_t>(c.bufferWindowMs) * c.fps / 1000;
  ASSERT_GE(run.frames.size(), 2 * window);
  const double budget = static_cast<double>(c.bitrate) * c.bufferWindowMs / 1000.0 / 8.0;
  std::vector<std::size_t> sums(run.frames.size() + 1, 0);
  for (std::size_t i = 0; i < run.frames.size(); ++i) sums[i + 1] = sums[i] + run.frames[i].size;
  for (std::size_t first = 0; first + window <= run.frames.size(); ++first) {
    const double used = (sums[first + window] - sums[first]) / budget;
    EXPECT_LE(used, kWindowTolerance) << "window from frame " << first;
  }
  const double mean = sums.back() * 8.0 * c.fps / run.frames.size() / c.bitrate;
  EXPECT_GE(mean, kLeastUse);
  EXPECT_LE(mean, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Settings, WmvEncoderRate, ::testing::ValuesIn(kRateCases), CaseName);

}  // namespace
}  // namespace vantora::wm
