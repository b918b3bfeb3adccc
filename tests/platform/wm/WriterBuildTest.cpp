// The writer's pipeline when the framework lacks an element it needs: the
// join fails with the element named in the log, nothing is left behind, and
// the framework is never called with a missing element.

#include <gtest/gtest.h>

#include "MediaFixtures.h"
#include "WriterHarness.h"

namespace vantora::test {
namespace {

// Takes an element out of the framework's registry for the object's life, as
// when its plugin is not installed; it is registered again afterwards.
class MissingElement {
 public:
  explicit MissingElement(const char* name)
      : feature_(gst::ObjectRef<GstPluginFeature>::Adopt(gst_registry_lookup_feature(gst_registry_get(), name))) {
    if (feature_) gst_registry_remove_feature(gst_registry_get(), feature_.get());
  }
  ~MissingElement() {
    if (feature_) gst_registry_add_feature(gst_registry_get(), feature_.get());
  }
  bool Removed() const { return static_cast<bool>(feature_); }

 private:
  gst::ObjectRef<GstPluginFeature> feature_;
};

// A critical warning from the framework ends the test program.
class CriticalsAreFatal {
 public:
  CriticalsAreFatal() : previous_(g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL))) {}
  ~CriticalsAreFatal() { g_log_set_always_fatal(previous_); }

 private:
  GLogLevelFlags previous_;
};

struct MissingCase {
  const char* element;
  bool network;
};

class WriterWithoutElement : public testing::TestWithParam<MissingCase> {};

TEST_P(WriterWithoutElement, JoinFailsNamingTheElementAndReleasesThePort) {
  const MissingCase c = GetParam();
  LogCapture log;
  QTemporaryDir dir;
  WriterHarness h;
  TASFWriter& w = h.Writer();
  w.SetFileName(dir.filePath("MediaSource1.wmv"));
  const int port = FreePort();
  if (c.network) {
    w.SetPort(port);
    w.SetMaxUsers(5);
  }
  {
    MissingElement missing(c.element);
    ASSERT_TRUE(missing.Removed()) << c.element;
    CriticalsAreFatal fatal;
    EXPECT_EQ(wm::WriterBin::Join(w, h.Graph()), hr::REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(w.InGraph());
    EXPECT_FALSE(w.HasNetworkSink());
    EXPECT_TRUE(log.Contains(QStringLiteral("Err - Missing GStreamer element: ") + c.element)) << log.Lines().join('\n').toStdString();
    EXPECT_EQ(GST_BIN_NUMCHILDREN(h.Graph()), 0) << "the graph is as it was";
  }
  // With the element back the same writer joins, on the same port.
  ASSERT_EQ(wm::WriterBin::Join(w, h.Graph()), hr::S_OK);
  EXPECT_EQ(w.PipelineResult(), hr::S_OK);
  EXPECT_EQ(w.HasNetworkSink(), c.network);
  if (c.network) {
    EXPECT_EQ(w.Port(), port);
  }
}

INSTANTIATE_TEST_SUITE_P(Elements, WriterWithoutElement,
                         testing::Values(MissingCase{"avenc_wmav2", true}, MissingCase{"asfmux", false},
                                         MissingCase{"videorate", true}, MissingCase{"appsink", true}));

TEST(WriterRebuild, ProfileNeedingAMissingEncoderFailsAndLeavesNoPipeline) {
  LogCapture log;
  QTemporaryDir dir;
  WriterHarness h;
  TASFWriter& w = h.Writer();
  w.SetFileName(dir.filePath("MediaSource1.wmv"));
  ASSERT_EQ(wm::WriterBin::Join(w, h.Graph()), hr::S_OK);
  WMProfile profile = TestProfile(320, 240, 25, 300, "96 kbps, 44 kHz, stereo CBR");
  for (WMStreamConfig& s : profile.streams)
    if (s.type == WMStreamType::Audio) s.mediaType.codecIndex = 1;
  {
    MissingElement missing("avenc_wmav1");
    CriticalsAreFatal fatal;
    EXPECT_EQ(w.ConfigureFilterUsingProfile(profile), hr::REGDB_E_CLASSNOTREG);
    EXPECT_EQ(w.PipelineResult(), hr::REGDB_E_CLASSNOTREG);
    const gst::ElementRef encoding = gst::ElementRef::Adopt(
        gst_bin_get_by_name(GST_BIN(wm::WriterBin::Pipeline(w).get()), "ASF Writer"));
    ASSERT_TRUE(encoding);
    EXPECT_EQ(GST_BIN_NUMCHILDREN(GST_BIN(encoding.get())), 0);
    EXPECT_TRUE(log.Contains(QStringLiteral("Err - Missing GStreamer element: avenc_wmav1")));
    // Later steps rebuild and fail the same way until the element is back.
    EXPECT_EQ(w.AddAttribute(0, "Title", "News"), hr::REGDB_E_CLASSNOTREG);
  }
  EXPECT_EQ(w.ConfigureFilterUsingProfile(profile), hr::S_OK);
  EXPECT_EQ(w.PipelineResult(), hr::S_OK);
}

}  // namespace
}  // namespace vantora::test
