// The size a real capture device is asked for: the nearest it offers, raw or
// compressed, from the caps the device reports (no hardware needed).

#include <gtest/gtest.h>

#include "platform/MediaPlatform.h"
#include "platform/graph/DeviceSource.h"

namespace vantora::detail {
namespace {

// Checks how NearestOfferedSize answers a wanted size from a device's caps. Each table row pairs a
// caps string and a wanted size with the size and the raw or compressed kind that must come back.
// The parameterised test parses the string into real GStreamer caps, so rows can offer fixed
// sizes, ranges or lists. A separate test covers caps that yield no answer.
struct NearestCase {
  const char* name;
  const char* caps;
  int width, height;
  int expectWidth, expectHeight;
  bool expectCompressed;
};

class NearestSize : public ::testing::TestWithParam<NearestCase> {};

// 640x480 is offered both raw and as JPEG, so a request for it shows that raw wins a tie, while
// 1280x720 exists only as JPEG.
const char* const kWebcam =
    "video/x-raw, format=YUY2, width=(int)640, height=(int)480; "
    "video/x-raw, format=YUY2, width=(int)320, height=(int)240; "
    "video/x-raw, format=YUY2, width=(int)160, height=(int)120; "
    "image/jpeg, width=(int)1280, height=(int)720; "
    "image/jpeg, width=(int)640, height=(int)480";

TEST_P(NearestSize, PicksWhatTheDeviceOffers) {
  InitMediaPlatform();
  const NearestCase& c = GetParam();
  gst::CapsPtr caps(gst_caps_from_string(c.caps));
  ASSERT_TRUE(caps);
  const std::optional<OfferedSize> got = NearestOfferedSize(caps.get(), c.width, c.height);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->width, c.expectWidth);
  EXPECT_EQ(got->height, c.expectHeight);
  EXPECT_EQ(got->compressed, c.expectCompressed);
}

// Cif asks for 352x288: 320x240 is off by 32 and 48, 640x480 by 288 and 192. In Range, 768 is
// above the limit and comes down to 720, while 576 is just inside. In List, 1000 is nearer to 1024
// than to 800, and 700 nearer to 768 than to 600.
INSTANTIATE_TEST_SUITE_P(
    Capture, NearestSize,
    ::testing::Values(NearestCase{"ExactRawBeatsMjpeg", kWebcam, 640, 480, 640, 480, false},
                      NearestCase{"LargeOnlyAsMjpeg", kWebcam, 1280, 720, 1280, 720, true},
                      NearestCase{"Cif", kWebcam, 352, 288, 320, 240, false},
                      NearestCase{"Pal", kWebcam, 768, 576, 640, 480, false},
                      NearestCase{"Tiny", kWebcam, 100, 80, 160, 120, false},
                      NearestCase{"Range", "video/x-raw, width=(int)[ 48, 720 ], height=(int)[ 32, 576 ]", 768, 576,
                                  720, 576, false},
                      NearestCase{"List", "image/jpeg, width=(int){ 800, 1024 }, height=(int){ 600, 768 }", 1000, 700,
                                  1024, 768, true},
                      NearestCase{"H264Only", "video/x-h264, width=(int)1920, height=(int)1080; "
                                  "video/x-h264, width=(int)640, height=(int)480", 704, 576, 640, 480, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NearestSize, NothingUsable) {
  InitMediaPlatform();
  // Formats without a size say nothing about what to ask for.
  gst::CapsPtr caps(gst_caps_from_string("video/x-raw, format=YUY2; video/x-h264"));
  EXPECT_FALSE(NearestOfferedSize(caps.get(), 640, 480));
  // Null caps give an empty result as well.
  EXPECT_FALSE(NearestOfferedSize(nullptr, 640, 480));
}

}  // namespace
}  // namespace vantora::detail
