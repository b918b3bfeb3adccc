// The graph utility routines on the virtual devices, with their log lines.

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "MediaFixtures.h"
#include "platform/graph/GraphUtils.h"
#include "platform/graph/DeviceList.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/graph/Graph.h"
#include "platform/graph/VideoRenderer.h"
#include "support/WaitFor.h"

namespace vantora {
namespace {

// Walks the category's list and binds the first entry whose friendly name equals the given one
// exactly; a null pointer means that no entry matched.
FilterPtr Device(DeviceCategory category, const QString& name) {
  DeviceList list(category, true);
  for (int i = 0; i < list.Count(); ++i)
    if (list.FriendlyName(i) == name) return list.BindFilter(i);
  return nullptr;
}

// Each test of this fixture starts with two unconnected filters in the graph, so 2 is the base for
// the filter counts below. Their graph names, TV Capture Filter and VideoWindow1, differ from the
// names used in the render lists, which lets a test see which of the two a message carries.
class GraphUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    camera_ = Device(DeviceCategory::VideoInput, QStringLiteral("Vantora Test Camera"));
    ASSERT_EQ(graph_.AddFilter(camera_, QStringLiteral("TV Capture Filter")), hr::S_OK);
    ASSERT_EQ(graph_.AddFilter(renderer_, QStringLiteral("VideoWindow1")), hr::S_OK);
  }
  QStringList Messages() const { return log_.Lines(); }

  // Declared first so that it is constructed before the graph and destroyed after it: the log
  // folder is in place for as long as the graph lives.
  test::LogCapture log_;
  Graph graph_;
  FilterPtr camera_;
  // Held by its concrete type because the tests poll FrameCount().
  std::shared_ptr<VideoRenderer> renderer_ = VideoRenderer::Create();
};

// 0x60 is the backtick, which the logged text has where an apostrophe would stand. The test
// compares whole lines, so the character has to match.
const QString kNoPreview = QStringLiteral(" - The capture source doesn") + QChar(0x60) +
                           QStringLiteral("t have a Preview Pin, the Capture Pin will be used.");

TEST_F(GraphUtilsTest, CaptureVideoWithoutPreviewPinCountsAsRendered) {
  const RenderFilters list{
      {pin_category::Preview, MajorType::Video, camera_, false, true, QStringLiteral("CaptureFilter")},
      {{}, MajorType::Any, renderer_, false, false, QStringLiteral("VideoWindow")},
  };
  // Filled beforehand to show that a successful call clears the name instead of leaving it
  // untouched.
  QString failed = QStringLiteral("stale");
  // A success code other than S_OK: the capture pin stands in for the missing preview pin, and the
  // caller learns of it only from this value and the Err1 line.
  EXPECT_EQ(RenderFilterList(&graph_, list, failed), hr::VFW_S_NOPREVIEWPIN);
  EXPECT_TRUE(failed.isEmpty());
  EXPECT_EQ(Messages(), (QStringList{QStringLiteral("Inf - Rendering filter list..."),
                                     QStringLiteral("Inf - Rendering CaptureFilter Video Pin."),
                                     QStringLiteral("Err1") + kNoPreview,
                                     QStringLiteral("Inf - Rendering filter list done.")}));
  ASSERT_TRUE(Succeeded(graph_.Run()));
  // A second frame shows that pictures keep flowing, which a single one would not.
  EXPECT_TRUE(test::WaitFor([&] { return renderer_->FrameCount() >= 2; }));
}

TEST_F(GraphUtilsTest, IntermediateEntryIsRenderedThroughAndTheSinkRendersOn) {
  FilterPtr tee = CreateFilterByClsid(clsid::InfTee);
  FilterPtr secondTee = CreateFilterByClsid(clsid::InfTee);
  ASSERT_EQ(graph_.AddFilter(tee, QStringLiteral("InfTeeV")), hr::S_OK);
  ASSERT_EQ(graph_.AddFilter(secondTee, QStringLiteral("InfTeeV2")), hr::S_OK);
  // Only the first tee has the fourth field set, so it is passed through on the way from the
  // camera to secondTee. That one is the sink of this first stretch and then the source of the
  // next, giving camera, tee, secondTee, renderer.
  const RenderFilters list{
      {pin_category::Capture, MajorType::Video, camera_, false, false, QStringLiteral("CaptureFilter")},
      {{}, MajorType::Any, tee, true, false, QStringLiteral("InfTeeV")},
      {{}, MajorType::Any, secondTee, false, false, QStringLiteral("InfTeeV2")},
      {{}, MajorType::Any, renderer_, false, false, QStringLiteral("VideoWindow")},
  };
  QString failed;
  EXPECT_EQ(RenderFilterList(&graph_, list, failed), hr::S_OK);
  EXPECT_TRUE(tee->Pins()[0]->IsConnected());
  // Pin 0 of a tee is its input and pin 1 its first output, so following pin 1 twice walks the
  // whole chain.
  EXPECT_EQ(tee->Pins()[1]->ConnectedTo()->Owner(), secondTee);
  EXPECT_EQ(secondTee->Pins()[1]->ConnectedTo()->Owner(), renderer_);
  ASSERT_TRUE(Succeeded(graph_.Run()));
  EXPECT_TRUE(test::WaitFor([&] { return renderer_->FrameCount() >= 2; }));
}

TEST_F(GraphUtilsTest, FailedRenderNamesTheSink) {
  FilterPtr tone = Device(DeviceCategory::AudioInput, QStringLiteral("Vantora Test Tone"));
  ASSERT_EQ(graph_.AddFilter(tone, QStringLiteral("Audio Capture Filter")), hr::S_OK);
  // An audio source cannot be joined to the video renderer, which makes this pair fail while both
  // filters are in the graph.
  const RenderFilters list{
      {{}, MajorType::Audio, tone, false, false, QStringLiteral("Tone")},
      {{}, MajorType::Any, renderer_, false, false, QStringLiteral("VideoWindow")},
  };
  QString failed;
  const MediaResult result = RenderFilterList(&graph_, list, failed);
  EXPECT_TRUE(Failed(result));
  // The name comes from the list entry, VideoWindow, and not from the graph, where the same filter
  // is VideoWindow1.
  EXPECT_EQ(failed, QStringLiteral("VideoWindow"));
  // One failure leaves two lines, one for the pair and one for the whole list, both ending in the
  // text of the returned code.
  EXPECT_TRUE(log_.Contains(QStringLiteral("Err - Failed Rendering : Tone->VideoWindow ; Error: ") + ErrorText(result)));
  EXPECT_TRUE(
      log_.Contains(QStringLiteral("Err - Rendering filter list failed: VideoWindow - ") + ErrorText(result)));
}

TEST_F(GraphUtilsTest, ShortListRendersNothing) {
  QString failed;
  // A single entry has no sink to go with it. The call still succeeds and logs its start and end,
  // with no Rendering line for the entry in between.
  EXPECT_EQ(RenderFilterList(&graph_, {{{}, MajorType::Video, camera_, false, true, QStringLiteral("Only")}}, failed),
            hr::S_OK);
  EXPECT_EQ(Messages(), (QStringList{QStringLiteral("Inf - Rendering filter list..."),
                                     QStringLiteral("Inf - Rendering filter list done.")}));
}

TEST_F(GraphUtilsTest, FindersLogMissingFiltersWithTheirOwnPrefix) {
  struct Case {
    // The three finders share this signature, so one loop can run them all.
    MediaResult (*find)(const Graph*, const QString&, PinDirection, PinPtr&);
    QString prefix;
  };
  // The prefix differs in case for FindPinByDirection, and the comparison below is case-sensitive.
  const Case cases[] = {{&FindUnconnectedPin, QStringLiteral("Err - ")},
                        {&FindConnectedPin, QStringLiteral("Err - ")},
                        {&FindPinByDirection, QStringLiteral("ERR - ")}};
  for (const Case& c : cases) {
    PinPtr pin;
    EXPECT_TRUE(Failed(c.find(&graph_, QStringLiteral("Nowhere"), PinDirection::Output, pin)));
    EXPECT_FALSE(pin);
    EXPECT_EQ(Messages().last(), c.prefix + QStringLiteral("Could not find filter: Nowhere"));
  }
  PinPtr pin;
  ASSERT_EQ(FindPinByDirection(&graph_, QStringLiteral("VideoWindow1"), PinDirection::Input, pin), hr::S_OK);
  // The input exists but has no partner yet, so the same pin is out of reach for FindConnectedPin
  // and found by FindUnconnectedPin; after Connect the first one returns it.
  EXPECT_EQ(FindConnectedPin(&graph_, QStringLiteral("VideoWindow1"), PinDirection::Input, pin), hr::E_FAIL);
  ASSERT_EQ(FindUnconnectedPin(&graph_, QStringLiteral("VideoWindow1"), PinDirection::Input, pin), hr::S_OK);
  ASSERT_EQ(graph_.Connect(camera_->Pins()[0], pin), hr::S_OK);
  PinPtr connected;
  ASSERT_EQ(FindConnectedPin(&graph_, QStringLiteral("VideoWindow1"), PinDirection::Input, connected), hr::S_OK);
  EXPECT_EQ(connected, pin);
}

TEST_F(GraphUtilsTest, RemoveDownstreamTakesAwayEverythingBelow) {
  RemoveDownstream(&graph_, camera_);
  EXPECT_EQ(graph_.EnumFilters().size(), 2u) << "nothing connected: nothing removed";

  FilterPtr tee = CreateFilterByClsid(clsid::InfTee);
  ASSERT_EQ(graph_.AddFilter(tee, QStringLiteral("InfTeeV")), hr::S_OK);
  ASSERT_EQ(graph_.Connect(camera_->Pins()[0], tee->Pins()[0]), hr::S_OK);
  ASSERT_EQ(graph_.Connect(tee->Pins()[1], renderer_->Pins()[0]), hr::S_OK);
  // Render adds a filter of its own for the second branch, which makes four: camera, tee, renderer
  // and the added one.
  ASSERT_EQ(graph_.Render(tee->Pins()[2]), hr::S_OK);
  ASSERT_EQ(graph_.EnumFilters().size(), 4u);
  // Both branches of the tee have to go, including the renderer that the fixture still holds; the
  // camera stays, with its pin free again.
  RemoveDownstream(&graph_, camera_);
  ASSERT_EQ(graph_.EnumFilters().size(), 1u);
  EXPECT_EQ(graph_.EnumFilters()[0], camera_);
  EXPECT_FALSE(camera_->Pins()[0]->IsConnected());
}

TEST_F(GraphUtilsTest, RemoveDownstreamOfPinKeepsTheOtherBranches) {
  ASSERT_EQ(graph_.Connect(camera_->Pins()[0], renderer_->Pins()[0]), hr::S_OK);
  ASSERT_EQ(graph_.Render(camera_->Pins()[1]), hr::S_OK);
  // Only the branch behind pin 1 is removed. The filter that Render added there is looked up by
  // its name, and pin 0 must keep its connection to the renderer.
  RemoveDownstreamOfPin(&graph_, camera_, camera_->Pins()[1]);
  EXPECT_FALSE(graph_.FindFilterByName(QStringLiteral("Default DirectSound Device")));
  EXPECT_TRUE(camera_->Pins()[0]->IsConnected());
}

TEST_F(GraphUtilsTest, ListsAndLogsFiltersInEnumerationOrder) {
  // The old entry must vanish: the list is replaced, not appended to. The renderer comes first
  // although it was added last.
  QStringList names{QStringLiteral("old")};
  ListGraphFilters(&graph_, names);
  EXPECT_EQ(names, (QStringList{QStringLiteral("VideoWindow1"), QStringLiteral("TV Capture Filter")}));
  LogGraphFilters(&graph_);
  EXPECT_EQ(Messages(), (QStringList{QStringLiteral("Inf - Filter : VideoWindow1"),
                                     QStringLiteral("Inf - Filter : TV Capture Filter")}));
  // A null graph is tolerated: the names of the earlier call are cleared and an error line is
  // logged.
  ListGraphFilters(nullptr, names);
  EXPECT_TRUE(names.isEmpty());
  EXPECT_EQ(Messages().last(), QStringLiteral("Err - GetFilterList Error."));
}

TEST_F(GraphUtilsTest, CreatesKnownClassesAndLeavesUnknownOnesEmptyWithoutALine) {
  FilterPtr filter;
  EXPECT_EQ(CreateFilterByClsid(clsid::MPEG2Demultiplexer, filter), hr::S_OK);
  EXPECT_TRUE(filter);
  // A random id is not registered. Reusing the filled pointer shows that a failure resets it, so
  // no caller goes on with the previous filter.
  EXPECT_EQ(CreateFilterByClsid(QUuid::createUuid(), filter), hr::REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(filter);
  EXPECT_TRUE(Messages().isEmpty());
}

TEST(WaitMillisecondsTest, WaitsAtLeastTheSixteenBitCount) {
  QElapsedTimer timer;
  timer.start();
  WaitMilliseconds(500);
  EXPECT_GE(timer.elapsed(), 500);
  timer.restart();
  // The count wraps at 65536, so 65556 waits for about 20 ms and not for over a minute; the upper
  // bound of 1000 ms tells the two apart.
  WaitMilliseconds(65536 + 20);
  EXPECT_LT(timer.elapsed(), 1000);
  EXPECT_GE(timer.elapsed(), 20);
}

}  // namespace
}  // namespace vantora
