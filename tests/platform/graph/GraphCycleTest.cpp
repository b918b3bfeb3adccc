// Builds, runs, edits and clears a graph with the virtual TV card 200 times.
// In the sanitizer build the leak check at exit covers every cycle.

#include <gtest/gtest.h>

#include "MediaFixtures.h"
#include "platform/graph/CaptureGraphBuilder.h"
#include "platform/graph/ControlInterfaces.h"
#include "platform/graph/DeviceList.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/graph/Graph.h"
#include "platform/graph/VideoRenderer.h"
#include "support/WaitFor.h"

namespace vantora {
namespace {

// Each cycle binds a new card filter, tunes it, wires it to a new renderer and waits for a frame
// as proof that data flows. It then stops the graph, splices a tee between card and renderer, and
// waits for a further frame. One Graph serves every cycle, so anything ClearGraph left behind
// would meet the next build.
FilterPtr BindTvCard() {
  DeviceList list(DeviceCategory::VideoInput, true);
  for (int i = 0; i < list.Count(); ++i)
    if (list.FriendlyName(i) == QStringLiteral("Vantora Virtual TV Card")) return list.BindFilter(i);
  return nullptr;
}

TEST(GraphCycleTest, TwoHundredBuildRunEditClearCycles) {
  test::LogCapture log;
  Graph graph;
  for (int cycle = 0; cycle < 200; ++cycle) {
    SCOPED_TRACE(cycle);
    CaptureGraphBuilder builder(graph);
    FilterPtr card = BindTvCard();
    // Demanding S_OK also catches leftovers: a name still taken in the graph would give
    // VFW_S_DUPLICATE_NAME instead.
    ASSERT_EQ(graph.AddFilter(card, QStringLiteral("TV Capture Filter")), hr::S_OK);
    std::shared_ptr<TvTuner> tuner;
    ASSERT_EQ(builder.FindInterface(SearchDirection::UpstreamOnly, card, tuner), hr::S_OK);
    // Channels run from 1 to 60 and wrap: cycle 59 tunes 60, cycle 60 tunes 1 again.
    ASSERT_EQ(tuner->put_Channel(1 + cycle % 60, -1, -1), hr::S_OK);
    auto renderer = VideoRenderer::Create();
    ASSERT_EQ(graph.AddFilter(renderer, QStringLiteral("VideoWindow1")), hr::S_OK);
    ASSERT_EQ(builder.RenderStream(pin_category::Preview, MajorType::Video, card, nullptr, renderer), hr::S_OK);
    ASSERT_EQ(builder.RenderStream({}, MajorType::Audio, card, nullptr, nullptr), hr::S_OK);
    ASSERT_TRUE(Succeeded(graph.Run()));
    ASSERT_TRUE(test::WaitFor([&] { return renderer->FrameCount() >= 1; }));

    // Edit: a tee goes in front of the renderer, as a broadcast start does.
    graph.Stop();
    // The peer has to be fetched before Disconnect, after which the renderer's pin no longer leads
    // to it.
    PinPtr preview = renderer->Pins()[0]->ConnectedTo();
    ASSERT_EQ(graph.Disconnect(preview), hr::S_OK);
    FilterPtr tee = CreateFilterByClsid(clsid::InfTee);
    ASSERT_EQ(graph.AddFilter(tee, QStringLiteral("InfTeeV")), hr::S_OK);
    ASSERT_EQ(graph.Connect(preview, tee->Pins()[0]), hr::S_OK);
    ASSERT_EQ(builder.RenderStream({}, MajorType::Video, tee, nullptr, renderer), hr::S_OK);
    // Read while stopped, so frames from before the edit cannot satisfy the wait below.
    const int before = renderer->FrameCount();
    ASSERT_TRUE(Succeeded(graph.Run()));
    ASSERT_TRUE(test::WaitFor([&] { return renderer->FrameCount() > before; }));
    graph.ClearGraph();
    ASSERT_TRUE(graph.EnumFilters().empty());
  }
}

}  // namespace
}  // namespace vantora
