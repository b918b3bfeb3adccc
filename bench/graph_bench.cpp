// Media graph figures: time from running a graph to its first picture at the
// video renderer, beside the same job done by a plain framework pipeline
// described as for gst-launch-1.0 and measured in the same run; build-and-
// clear cycles per second; resident memory over many run cycles.

#include <benchmark/benchmark.h>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

#include "platform/MediaPlatform.h"
#include "platform/graph/CaptureGraphBuilder.h"
#include "platform/graph/ControlInterfaces.h"
#include "platform/graph/DeviceList.h"
#include "platform/graph/Graph.h"
#include "platform/graph/VideoRenderer.h"
#include "support/MediaClips.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace vantora;

// Set once in main before the benchmarks run; both media file benchmarks read it, so the graph and
// the plain pipeline play the same clip.
QString g_mediaFile;

// Walks the category's device list and binds the first entry whose friendly name equals the given
// one exactly; null when no name matches.
FilterPtr Bind(DeviceCategory category, const QString& name) {
  DeviceList list(category, true);
  for (int i = 0; i < list.Count(); ++i)
    if (list.FriendlyName(i) == name) return list.BindFilter(i);
  return nullptr;
}

// For graphs that RenderFile builds, where the caller never held the renderer: takes the first
// filter that casts to VideoRenderer, null if there is none.
std::shared_ptr<VideoRenderer> RendererOf(const Graph& graph) {
  for (const FilterPtr& f : graph.EnumFilters())
    if (auto r = std::dynamic_pointer_cast<VideoRenderer>(f)) return r;
  return nullptr;
}

// Seconds from Run until the renderer has its first picture.
double RunToFirstFrame(Graph& graph, const std::shared_ptr<VideoRenderer>& renderer) {
  // The clock starts before Run, so the time Run itself takes counts. The wait below ends on a
  // non-zero frame count, so the renderer must be new to this run; an older picture would end it
  // at once.
  const auto start = Clock::now();
  graph.Run();
  while (renderer->FrameCount() == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds from PLAYING until the app sink named "sink" has its first sample.
double LaunchToFirstFrame(const QString& description) {
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
  if (error) g_error_free(error);
  // Returns a reference of its own, released separately from the pipeline's below.
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  const auto start = Clock::now();
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  // Null after 10 seconds without a sample or at end of stream, hence the test before the unref.
  GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (sample) gst_sample_unref(sample);
  // GStreamer wants elements back in NULL before their last reference goes. The time is already
  // taken, so the shutdown isn't counted.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(sink);
  gst_object_unref(pipeline);
  return seconds;
}

void BM_FirstFrame_TestCamera_Graph(benchmark::State& state) {
  for (auto _ : state) {
    Graph graph;
    CaptureGraphBuilder builder(graph);
    FilterPtr camera = Bind(DeviceCategory::VideoInput, QStringLiteral("Vantora Test Camera"));
    auto renderer = VideoRenderer::Create();
    graph.AddFilter(camera, QStringLiteral("TV Capture Filter"));
    graph.AddFilter(renderer, QStringLiteral("VideoWindow1"));
    builder.RenderStream(pin_category::Preview, MajorType::Video, camera, nullptr, renderer);
    // Only this figure is reported, since the benchmark is registered with manual time; building
    // the graph before it and clearing it after stay out.
    state.SetIterationTime(RunToFirstFrame(graph, renderer));
    graph.ClearGraph();
  }
}

// The app sink must keep the name "sink", by which LaunchToFirstFrame looks it up.
void BM_FirstFrame_TestCamera_GstLaunch(benchmark::State& state) {
  for (auto _ : state)
    state.SetIterationTime(LaunchToFirstFrame(QStringLiteral(
        "videotestsrc is-live=true pattern=smpte horizontal-speed=2 ! "
        "video/x-raw,format=BGRx,width=640,height=480,framerate=25/1 ! videobalance ! tee ! queue ! "
        "videoconvert ! appsink name=sink sync=true caps=video/x-raw,format=BGRx")));
}

void BM_FirstFrame_MediaFile_Graph(benchmark::State& state) {
  for (auto _ : state) {
    Graph graph;
    graph.RenderFile(g_mediaFile);
    state.SetIterationTime(RunToFirstFrame(graph, RendererOf(graph)));
    graph.ClearGraph();
  }
}

void BM_FirstFrame_MediaFile_GstLaunch(benchmark::State& state) {
  for (auto _ : state)
    state.SetIterationTime(LaunchToFirstFrame(
        QStringLiteral("uridecodebin uri=file://%1 name=d "
                       "d. ! tee ! queue ! videoconvert ! appsink name=sink sync=true caps=video/x-raw,format=BGRx "
                       "d. ! tee ! queue ! audioconvert ! audioresample ! volume ! autoaudiosink")
            .arg(g_mediaFile)));
}

void BM_BuildAndClear_TvCard(benchmark::State& state) {
  // One graph serves all iterations; ClearGraph at the end of each lets the next add its filters
  // under the same names.
  Graph graph;
  for (auto _ : state) {
    CaptureGraphBuilder builder(graph);
    FilterPtr card = Bind(DeviceCategory::VideoInput, QStringLiteral("Vantora Virtual TV Card"));
    graph.AddFilter(card, QStringLiteral("TV Capture Filter"));
    std::shared_ptr<TvTuner> tuner;
    // Nothing uses the tuner afterwards; the lookup is simply part of the timed cycle.
    builder.FindInterface(SearchDirection::UpstreamOnly, card, tuner);
    auto renderer = VideoRenderer::Create();
    graph.AddFilter(renderer, QStringLiteral("VideoWindow1"));
    builder.RenderStream(pin_category::Preview, MajorType::Video, card, nullptr, renderer);
    builder.RenderStream({}, MajorType::Audio, card, nullptr, nullptr);
    graph.ClearGraph();
  }
  // One item per iteration, so the reported items per second are build-and-clear cycles.
  state.SetItemsProcessed(state.iterations());
}

long ResidentKiB() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  // The second field of statm is the resident size in pages; times 4 gives KiB with 4 KiB pages,
  // so 25000 pages are 100000 KiB. An unreadable or short file gives 0.
  return fields.size() > 1 ? fields[1].toLong() * 4 : 0;
}

// Many run cycles in one graph: resident memory after the first 50 cycles
// (caches warm) against the end.
void BM_RunCycles_Rss(benchmark::State& state) {
  Graph graph;
  long warm = 0;
  int cycle = 0;
  for (auto _ : state) {
    CaptureGraphBuilder builder(graph);
    FilterPtr card = Bind(DeviceCategory::VideoInput, QStringLiteral("Vantora Virtual TV Card"));
    auto renderer = VideoRenderer::Create();
    graph.AddFilter(card, QStringLiteral("TV Capture Filter"));
    graph.AddFilter(renderer, QStringLiteral("VideoWindow1"));
    builder.RenderStream(pin_category::Preview, MajorType::Video, card, nullptr, renderer);
    // The time is dropped; the call makes sure pictures really flowed before the graph is cleared.
    RunToFirstFrame(graph, renderer);
    graph.ClearGraph();
    if (++cycle == 50) warm = ResidentKiB();
  }
  state.counters["rss_after_50_KiB"] = static_cast<double>(warm);
  // With 400 iterations the two counters lie 350 cycles apart, so a difference of 700 KiB would be
  // 2 KiB a cycle.
  state.counters["rss_end_KiB"] = static_cast<double>(ResidentKiB());
}

}  // namespace

BENCHMARK(BM_FirstFrame_TestCamera_Graph)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_FirstFrame_TestCamera_GstLaunch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_FirstFrame_MediaFile_Graph)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_FirstFrame_MediaFile_GstLaunch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
// Without manual time the whole loop body is measured, device binding included, and the library
// picks the iteration count.
BENCHMARK(BM_BuildAndClear_TvCard)->Unit(benchmark::kMillisecond);
// Keep the count at 50 or more: below that the warm figure is never taken and stays 0.
BENCHMARK(BM_RunCycles_Rss)->Unit(benchmark::kMillisecond)->Iterations(400);

int main(int argc, char** argv) {
  // Must come before QGuiApplication, which picks its platform when constructed. A value already
  // in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Pictures of the virtual devices carry text, which needs the font system.
  QGuiApplication app(argc, argv);
  InitMediaPlatform();
  // Lives until main returns, so the clip is there for every benchmark and is deleted afterwards.
  QTemporaryDir folder;
  g_mediaFile = test::MakeVideoFile(folder.path(), 5, QSize(640, 480));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
