// Graphs on real media files: building, rendering, tees, edits and errors.

#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "MediaFixtures.h"
#include <QDir>

#include "platform/graph/CaptureGraphBuilder.h"
#include "platform/graph/ControlInterfaces.h"
#include "platform/graph/ElementFilter.h"
#include "platform/graph/GstParts.h"
#include "platform/graph/Graph.h"
#include "platform/graph/VideoRenderer.h"
#include "platform/graph/FilterRegistry.h"
#include "support/WaitFor.h"

namespace vantora {
namespace {

// Tests in this fixture build graphs from generated media files, run them and check pins, result
// codes and frame counts. The folder and the two common files are made once and shared by the
// suite, while each test gets its own Graph and log capture. Helpers find the renderer, a pin or
// an inner GStreamer element, so that tests can look behind the filter interface. Edits need a
// stopped graph, and since frames, positions and errors arrive asynchronously, they are polled for
// rather than read once.
class GraphTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
    videoFile_ = test::MakeVideoFile(folder_->path());
    audioFile_ = test::MakeAudioFile(folder_->path());
  }
  // QTemporaryDir removes its directory when destroyed, so this has to wait until no test needs
  // the files any more.
  static void TearDownTestSuite() { delete folder_; }

  // Returns null when the graph holds no video renderer, which the audio-only test relies on. With
  // several, the newest wins, because EnumFilters lists the newest filter first.
  static std::shared_ptr<VideoRenderer> RendererIn(const Graph& graph) {
    for (const FilterPtr& f : graph.EnumFilters())
      if (auto r = std::dynamic_pointer_cast<VideoRenderer>(f)) return r;
    return nullptr;
  }
  static PinPtr PinNamed(const FilterPtr& f, const QString& name) {
    for (const PinPtr& p : f->Pins())
      if (p->Name() == name) return p;
    return nullptr;
  }
  // `count` is compared with the renderer's total, not with frames since the call. After a restart
  // the caller must add the earlier total: with 5 frames counted before, waiting for three more
  // means passing 8.
  static bool FramesArrive(const std::shared_ptr<VideoRenderer>& renderer, int count = 3) {
    return test::WaitFor([&] { return renderer->FrameCount() >= count; });
  }
  // Plays a short .mp4 with sound until its first pictures are shown; none
  // when it does not get that far.
  std::shared_ptr<VideoRenderer> PlayMp4() {
    // An empty path stands for a file that could not be made. It gives null here, so callers must
    // assert the result before using it.
    const QString mp4 = test::MakeMp4File(folder_->path(), 2, true);
    if (mp4.isEmpty() || graph_.RenderFile(mp4) != hr::S_OK) return nullptr;
    auto renderer = RendererIn(graph_);
    // The order matters: the renderer is checked first, then the graph is started, and only a
    // graph that started is waited on for frames.
    return renderer && Succeeded(graph_.Run()) && FramesArrive(renderer) ? renderer : nullptr;
  }
  // The first element in `bin`, at any depth, whose class names all of
  // `words`, or made by the factory named `words`.
  static gst::ElementRef ElementIn(GstElement* bin, std::initializer_list<const char*> words) {
    gst::IteratorPtr it(gst_bin_iterate_recurse(GST_BIN(bin)));
    GValue item = G_VALUE_INIT;
    gst::ElementRef found;
    // The loop ends at the first match or at any result other than OK, in which case `found` stays
    // empty and the caller's assert reports it.
    while (!found && gst_iterator_next(it.get(), &item) == GST_ITERATOR_OK) {
      auto* e = GST_ELEMENT(g_value_get_object(&item));
      GstElementFactory* factory = gst_element_get_factory(e);
      const gchar* klass = factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
      // An element without a factory has no class and never matches. Starting from false also
      // keeps the loop below from touching the null factory, since `all &&` stops first. Each word
      // may match either way: "Decoder" and "Video" are both found in a class such as
      // "Codec/Decoder/Video", while "appsink" matches by factory name.
      bool all = klass != nullptr;
      for (const char* word : words)
        all = all && (g_strrstr(klass, word) || g_str_equal(GST_OBJECT_NAME(factory), word));
      // `e` is only borrowed from `item`, whose reference goes with the reset below, so the result
      // needs a reference of its own.
      if (all) found = gst::ElementRef::Share(e);
      g_value_reset(&item);
    }
    g_value_unset(&item);
    return found;
  }

  static QTemporaryDir* folder_;
  static QString videoFile_;
  static QString audioFile_;
  // Declared before graph_ and therefore destroyed after it, so the capture is still there while
  // the graph is torn down.
  test::LogCapture log_;
  Graph graph_;
};

QTemporaryDir* GraphTest::folder_ = nullptr;
QString GraphTest::videoFile_;
QString GraphTest::audioFile_;

TEST_F(GraphTest, RenderFilePlaysVideoAndSoundAndSeeks) {
  ASSERT_FALSE(videoFile_.isEmpty());
  ASSERT_EQ(graph_.RenderFile(videoFile_), hr::S_OK);
  auto renderer = RendererIn(graph_);
  ASSERT_TRUE(renderer);
  EXPECT_TRUE(graph_.FindFilterByName(QStringLiteral("Default DirectSound Device")));
  EXPECT_TRUE(graph_.FindFilterByName(videoFile_));
  ASSERT_TRUE(Succeeded(graph_.Run()));
  EXPECT_EQ(graph_.State(), GraphState::Running);
  ASSERT_TRUE(FramesArrive(renderer));
  qint64 duration = 0;
  // The duration may not be known right after Run, so a failing call is retried until the wait
  // gives up.
  ASSERT_TRUE(test::WaitFor([&] { return Succeeded(graph_.GetDuration(duration)); }));
  EXPECT_NEAR(duration, 20'000'000, 500'000);
  // Start and end of the range to play: with a duration of 20'000'000, playback moves to
  // 10'000'000 and may go on to the end.
  EXPECT_EQ(graph_.SetPositions(duration / 2, duration), hr::S_OK);
  qint64 position = 0;
  ASSERT_TRUE(test::WaitFor([&] { return Succeeded(graph_.GetCurrentPosition(position)) && position >= duration / 2; }));
  EXPECT_EQ(graph_.Stop(), hr::S_OK);
  EXPECT_EQ(graph_.State(), GraphState::Stopped);
}

// A decoder copies every picture out of its own memory unless the elements
// downstream say they read pictures laid out as the decoder left them: the
// question has to travel through everything between the file's decoder and
// the renderer.
TEST_F(GraphTest, AFilesDecoderLearnsThatItsPicturesNeedNoCopy) {
  const auto renderer = PlayMp4();
  ASSERT_TRUE(renderer);
  // The decoder lies outside the renderer's own bin, so the search has to start one level up, at
  // the parent that holds both.
  GstElement* pipeline = GST_ELEMENT_PARENT(renderer->Element().element.get());
  ASSERT_TRUE(pipeline);
  const gst::ElementRef decoder = ElementIn(pipeline, {"Decoder", "Video"});
  ASSERT_TRUE(decoder);
  const gst::PadRef output = gst::PadRef::Adopt(gst_element_get_static_pad(decoder.get(), "src"));
  // A pad has current caps only after negotiation. PlayMp4 returns a renderer only once pictures
  // were shown, so they are set by now.
  gst::CapsPtr caps(gst_pad_get_current_caps(output.get()));
  ASSERT_TRUE(caps);
  // This asks what a decoder asks before it allocates its output. Sending it to the peer of the
  // decoder's output pad makes every element downstream take part, and one that drops the question
  // or the answer fails the test.
  const gst::QueryPtr query(gst_query_new_allocation(caps.get(), TRUE));
  ASSERT_TRUE(gst_pad_peer_query(output.get(), query.get()));
  // The video meta carries the offsets and strides of the planes. Finding it in the answer means
  // that downstream reads pictures by that layout and needs no repacked copy.
  EXPECT_TRUE(gst_query_find_allocation_meta(query.get(), GST_VIDEO_META_API_TYPE, nullptr));
}

// The preview's sink reports on every picture it shows, and every report
// would travel back through the graph to the file's decoder. The decoder acts
// on lateness only: it skips pictures while late and stops when told it is
// on time again. Those two kinds reach it; a run of on-time reports does not.
TEST_F(GraphTest, OnlyLatenessAndItsEndReachAFilesDecoder) {
  const auto renderer = PlayMp4();
  ASSERT_TRUE(renderer);
  // Paused, the sink shows nothing and reports nothing of its own.
  ASSERT_TRUE(Succeeded(graph_.Pause()));
  GstElement* pipeline = GST_ELEMENT_PARENT(renderer->Element().element.get());
  const gst::ElementRef decoder = ElementIn(pipeline, {"Decoder", "Video"});
  const gst::ElementRef sink = ElementIn(renderer->Element().element.get(), {"appsink"});
  ASSERT_TRUE(decoder && sink);
  const gst::PadRef decoded = gst::PadRef::Adopt(gst_element_get_static_pad(decoder.get(), "src"));
  // An event pushed from a sink pad travels upstream, so the reports sent below take the same path
  // as the sink's own.
  const gst::PadRef shown = gst::PadRef::Adopt(gst_element_get_static_pad(sink.get(), "sink"));
  // One hour lies far beyond the end of the short clip. The probe can thus tell the test's reports
  // from real ones by timestamp alone.
  constexpr GstClockTime kMarked = 3600 * GST_SECOND;
  std::vector<bool> reached;  // late or not, in order
  // Declared after `reached`, so it is destroyed before the vector its callback writes to. The
  // callback is a plain C function pointer and cannot capture, which is why the vector comes in
  // through `data`.
  const gst::PadProbe counting = gst::PadProbe::Add(
      decoded.get(), GST_PAD_PROBE_TYPE_EVENT_UPSTREAM,
      [](GstPad*, GstPadProbeInfo* info, gpointer data) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        GstClockTimeDiff diff = 0;
        GstClockTime timestamp = 0;
        if (GST_EVENT_TYPE(event) == GST_EVENT_QOS) {
          gst_event_parse_qos(event, nullptr, nullptr, &diff, &timestamp);
          // A positive difference means that the picture came too late; zero or less counts as on
          // time.
          if (timestamp >= kMarked) static_cast<std::vector<bool>*>(data)->push_back(diff > 0);
        }
        return GST_PAD_PROBE_OK;
      },
      &reached);
  // Of these eight, five get through: the late one at index 0, the on-time one at 1 that ends the
  // lateness, both late ones at 4 and 5, and the on-time one at 6. Those at 2, 3 and 7 only repeat
  // that all is well and are dropped.
  const std::vector<bool> sent{true, false, false, false, true, true, false, false};
  for (std::size_t i = 0; i < sent.size(); ++i) {
    // Late reports say +10 ms, on-time ones -10 ms. Timestamps rise by 40 ms each, so the last is
    // one hour and 280 ms.
    const GstClockTimeDiff diff = (sent[i] ? 1 : -1) * static_cast<GstClockTimeDiff>(10 * GST_MSECOND);
    gst_pad_push_event(shown.get(), gst_event_new_qos(GST_QOS_TYPE_UNDERFLOW, 1.0, diff, kMarked + i * 40 * GST_MSECOND));
  }
  // Checked without a wait, which counts on each event having travelled up to the probe before
  // gst_pad_push_event returned.
  EXPECT_EQ(reached, (std::vector<bool>{true, false, true, true, false}));
}

TEST_F(GraphTest, AudioOnlyFileGetsNoVideoRenderer) {
  ASSERT_EQ(graph_.RenderFile(audioFile_), hr::S_OK);
  EXPECT_FALSE(RendererIn(graph_));
  FilterPtr source = graph_.FindFilterByName(audioFile_);
  ASSERT_TRUE(source);
  // The source offers a pin only for a stream the file has, so there is no unconnected video pin
  // here.
  ASSERT_EQ(source->Pins().size(), 1u);
  EXPECT_EQ(source->Pins()[0]->Name(), QStringLiteral("audio"));
  EXPECT_TRUE(source->Pins()[0]->IsConnected());
  EXPECT_TRUE(Succeeded(graph_.Run()));
}

TEST_F(GraphTest, SourceFilterPinsAreKnownBeforeRunning) {
  FilterPtr source;
  ASSERT_EQ(graph_.AddSourceFilter(videoFile_, QStringLiteral("Media File"), source), hr::S_OK);
  EXPECT_EQ(source->Name(), QStringLiteral("Media File"));
  ASSERT_TRUE(PinNamed(source, QStringLiteral("video")));
  ASSERT_TRUE(PinNamed(source, QStringLiteral("audio")));
  EXPECT_EQ(PinNamed(source, QStringLiteral("video"))->Major(), MajorType::Video);
  EXPECT_EQ(PinNamed(source, QStringLiteral("audio"))->Major(), MajorType::Audio);

  FilterPtr missing;
  // A failed add must leave the output argument empty as well as return the error.
  EXPECT_EQ(graph_.AddSourceFilter(folder_->path() + QStringLiteral("/none.avi"), {}, missing),
            hr::ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(missing);
}

TEST_F(GraphTest, RenderPrefersATeeAlreadyInTheGraph) {
  FilterPtr source;
  ASSERT_EQ(graph_.AddSourceFilter(videoFile_, QStringLiteral("Media File"), source), hr::S_OK);
  FilterPtr tee = CreateFilterByClsid(clsid::InfTee);
  ASSERT_TRUE(tee);
  ASSERT_EQ(graph_.AddFilter(tee, QStringLiteral("InfTeeV")), hr::S_OK);
  // Render is told only which output to start from. It has to choose the tee's free input itself
  // and then carry on from the tee to a new renderer.
  ASSERT_EQ(graph_.Render(PinNamed(source, QStringLiteral("video"))), hr::S_OK);
  PinPtr teeIn = PinNamed(tee, QStringLiteral("Input"));
  ASSERT_TRUE(teeIn->IsConnected());
  EXPECT_EQ(teeIn->ConnectedTo()->Name(), QStringLiteral("video"));
  // The tee's first output went to a new renderer; a second free one waits.
  ASSERT_EQ(tee->Pins().size(), 3u);
  EXPECT_TRUE(PinNamed(tee, QStringLiteral("Output1"))->IsConnected());
  EXPECT_FALSE(PinNamed(tee, QStringLiteral("Output2"))->IsConnected());
  // The spare output reports the type of the stream entering the tee, although nothing is
  // connected to it yet.
  EXPECT_EQ(PinNamed(tee, QStringLiteral("Output2"))->Major(), MajorType::Video);
  auto renderer = RendererIn(graph_);
  ASSERT_TRUE(renderer);
  ASSERT_TRUE(Succeeded(graph_.Run()));
  EXPECT_TRUE(FramesArrive(renderer));
}

TEST_F(GraphTest, TeeFeedsAWrappedBinWithVideoAndAudioPins) {
  // A bin with "video" and "audio" sink pads, as the media writer is built.
  GstElement* bin = gst_parse_bin_from_description(
      "fakesink name=v sync=true fakesink name=a sync=true", FALSE, nullptr);
  // The bin was parsed without automatic ghost pads, so it starts with none. Each fakesink's pad
  // is exposed here under the name the filter's pin will carry.
  for (const char* name : {"video", "audio"}) {
    gst::ElementRef sink = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(bin), name[0] == 'v' ? "v" : "a"));
    gst::PadRef pad = gst::PadRef::Adopt(gst_element_get_static_pad(sink.get(), "sink"));
    gst_element_add_pad(bin, gst_ghost_pad_new(name, pad.get()));
  }
  FilterPtr writer = MakeElementFilter(gst::ElementRef::Adopt(bin), QStringLiteral("Writer"));
  ASSERT_TRUE(writer);
  ASSERT_EQ(writer->Pins().size(), 2u);
  // A fakesink takes any format, so only the pad names tell the video pin from the audio pin.
  EXPECT_EQ(PinNamed(writer, QStringLiteral("video"))->Major(), MajorType::Video);
  EXPECT_EQ(PinNamed(writer, QStringLiteral("audio"))->Major(), MajorType::Audio);

  FilterPtr source;
  ASSERT_EQ(graph_.AddSourceFilter(videoFile_, QStringLiteral("Media File"), source), hr::S_OK);
  FilterPtr videoTee = CreateFilterByClsid(clsid::InfTee);
  FilterPtr audioTee = CreateFilterByClsid(clsid::InfTee);
  ASSERT_EQ(graph_.AddFilter(videoTee, QStringLiteral("InfTeeV")), hr::S_OK);
  ASSERT_EQ(graph_.AddFilter(audioTee, QStringLiteral("InfTeeA")), hr::S_OK);
  ASSERT_EQ(graph_.Connect(PinNamed(source, QStringLiteral("video")), PinNamed(videoTee, QStringLiteral("Input"))),
            hr::S_OK);
  ASSERT_EQ(graph_.Connect(PinNamed(source, QStringLiteral("audio")), PinNamed(audioTee, QStringLiteral("Input"))),
            hr::S_OK);
  ASSERT_EQ(graph_.Render(PinNamed(videoTee, QStringLiteral("Output1"))), hr::S_OK);
  ASSERT_EQ(graph_.Render(PinNamed(audioTee, QStringLiteral("Output1"))), hr::S_OK);
  // Added only after both Render calls. Render prefers a fitting filter already in the graph, so
  // with the writer present it could pick the writer's free pins for the first outputs instead of
  // making renderers.
  ASSERT_EQ(graph_.AddFilter(writer, QStringLiteral("Writer")), hr::S_OK);
  EXPECT_EQ(graph_.Connect(PinNamed(videoTee, QStringLiteral("Output2")), PinNamed(writer, QStringLiteral("video"))),
            hr::S_OK);
  EXPECT_EQ(graph_.Connect(PinNamed(audioTee, QStringLiteral("Output2")), PinNamed(writer, QStringLiteral("audio"))),
            hr::S_OK);
  auto renderer = RendererIn(graph_);
  ASSERT_TRUE(Succeeded(graph_.Run()));
  EXPECT_TRUE(FramesArrive(renderer));
}

TEST_F(GraphTest, EditsNeedAStoppedGraphAndRunAgainAfterwards) {
  ASSERT_EQ(graph_.RenderFile(videoFile_), hr::S_OK);
  ASSERT_TRUE(Succeeded(graph_.Run()));
  FilterPtr source = graph_.FindFilterByName(videoFile_);
  PinPtr video = PinNamed(source, QStringLiteral("video"));
  // Both kinds of edit are refused while running, and the refusal must leave the graph intact,
  // because the rounds below go on using the same connection.
  EXPECT_EQ(graph_.Disconnect(video), hr::VFW_E_NOT_STOPPED);
  EXPECT_EQ(graph_.RemoveFilter(source), hr::VFW_E_NOT_STOPPED);
  for (int round = 0; round < 3; ++round) {
    graph_.Stop();
    // Fetched anew each round and before the disconnect, since afterwards `video` has no peer to
    // ask for.
    PinPtr rendererPin = video->ConnectedTo();
    ASSERT_TRUE(rendererPin);
    EXPECT_EQ(graph_.Disconnect(video), hr::S_OK);
    // The first call cleared both ends, so disconnecting from the other side finds nothing to do.
    // S_FALSE is still a success code, not an error.
    EXPECT_EQ(graph_.Disconnect(rendererPin), hr::S_FALSE);
    EXPECT_EQ(graph_.Connect(video, rendererPin), hr::S_OK);
    auto renderer = RendererIn(graph_);
    const int before = renderer->FrameCount();
    ASSERT_TRUE(Succeeded(graph_.Run()));
    EXPECT_TRUE(FramesArrive(renderer, before + 3));
  }
  // The last round left the graph running: unlike RemoveFilter, ClearGraph needs no Stop
  // beforehand.
  graph_.ClearGraph();
  EXPECT_TRUE(graph_.EnumFilters().empty());
  // The test still holds this pin after its filter has left the graph, and it must not go on
  // reporting its old peer.
  EXPECT_FALSE(video->IsConnected());
}

TEST_F(GraphTest, PausesAndAnInactiveGraphIsEmptyAndRefusesFilters) {
  ASSERT_EQ(graph_.RenderFile(videoFile_), hr::S_OK);
  EXPECT_TRUE(Succeeded(graph_.Pause()));
  EXPECT_EQ(graph_.State(), GraphState::Paused);
  EXPECT_TRUE(Succeeded(graph_.Run()));
  EXPECT_EQ(graph_.State(), GraphState::Running);
  // Deactivating a running graph both stops and empties it. Activating it again brings no filters
  // back, so the file has to be rendered anew.
  graph_.SetActive(false);
  EXPECT_EQ(graph_.State(), GraphState::Stopped);
  EXPECT_TRUE(graph_.EnumFilters().empty());
  EXPECT_EQ(graph_.AddFilter(CreateFilterByClsid(clsid::InfTee), QStringLiteral("Tee")), hr::VFW_E_WRONG_STATE);
  graph_.SetActive(true);
  EXPECT_EQ(graph_.RenderFile(videoFile_), hr::S_OK);
}

TEST_F(GraphTest, NamesAreUniqueAndFiltersEnumerateNewestFirst) {
  FilterPtr first = CreateFilterByClsid(clsid::InfTee);
  FilterPtr second = CreateFilterByClsid(clsid::InfTee);
  EXPECT_EQ(graph_.AddFilter(first, QStringLiteral("Tee")), hr::S_OK);
  // A taken name is no failure: the filter is added under a numbered name, and the code, itself a
  // success, tells the caller to read the name back.
  EXPECT_EQ(graph_.AddFilter(second, QStringLiteral("Tee")), hr::VFW_S_DUPLICATE_NAME);
  EXPECT_EQ(second->Name(), QStringLiteral("Tee 0001"));
  // Refused because this very filter is already in the graph; the new name makes no difference.
  // The count of two below shows that nothing was added.
  EXPECT_EQ(graph_.AddFilter(first, QStringLiteral("Again")), hr::E_INVALIDARG);
  const auto filters = graph_.EnumFilters();
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0], second);
  FilterPtr found;
  EXPECT_EQ(graph_.FindFilterByName(QStringLiteral("Nothing"), found), hr::VFW_E_NOT_FOUND);
  EXPECT_EQ(graph_.RemoveFilter(first), hr::S_OK);
  EXPECT_EQ(graph_.RemoveFilter(first), hr::VFW_E_NOT_IN_GRAPH);
}

TEST_F(GraphTest, AFailingFilterStopsTheGraphWithALoggedError) {
  // The bin can be built and added without trouble; the missing file comes to light only when the
  // graph starts.
  GstElement* broken = gst_parse_bin_from_description("filesrc location=/nonexistent/file ! fakesink", FALSE, nullptr);
  ASSERT_EQ(graph_.AddFilter(MakeElementFilter(gst::ElementRef::Adopt(broken), QStringLiteral("Broken")),
                             QStringLiteral("Broken")),
            hr::S_OK);
  // The result is left unchecked, because what matters is the state and the log line that the
  // error leads to.
  graph_.Run();
  // A graph that has not started is also stopped, so the state alone proves nothing; the log line
  // has to be there too.
  ASSERT_TRUE(test::WaitFor([&] { return graph_.State() == GraphState::Stopped && !log_.Lines().isEmpty(); }));
  ASSERT_FALSE(log_.Lines().isEmpty());
  EXPECT_TRUE(log_.Lines().first().startsWith(QStringLiteral("Err - Broken: ")));
}

TEST_F(GraphTest, VolumeIsLogarithmicAndZeroIsSilence) {
  ASSERT_EQ(graph_.RenderFile(audioFile_), hr::S_OK);
  FilterPtr renderer = graph_.FindFilterByName(QStringLiteral("Default DirectSound Device"));
  ASSERT_TRUE(renderer);
  GstElement* volume = nullptr;
  gst::IteratorPtr it(gst_bin_iterate_elements(GST_BIN(renderer->Element().element.get())));
  GValue item = G_VALUE_INIT;
  while (gst_iterator_next(it.get(), &item) == GST_ITERATOR_OK) {
    auto* e = GST_ELEMENT(g_value_get_object(&item));
    // Borrowed without a reference of its own: the pointer stays valid because `renderer` keeps
    // the bin, and the bin its child, alive to the end of the test.
    if (g_str_has_prefix(GST_OBJECT_NAME(e), "volume")) volume = e;
    g_value_reset(&item);
  }
  g_value_unset(&item);
  ASSERT_TRUE(volume);
  // Level 10000 is full gain, and each 2000 below it divides the gain by ten: 8000 is 20 dB down,
  // giving 0.1, and 6000 is 40 dB down, giving 0.01. Levels above 10000 are held at 1.0. Level 0
  // would come to 0.00001 by this rule but has to be true silence, so it also mutes.
  struct Case {
    int level;
    double gain;
    bool mute;
  };
  // Hundredths of a decibel below full level.
  for (const Case& c : {Case{12000, 1.0, false}, Case{10000, 1.0, false}, Case{8000, 0.1, false},
                        Case{6000, 0.01, false}, Case{0, 0.0, true}}) {
    graph_.SetVolume(c.level);
    // No valid gain is negative, so a property that was not read cannot pass for a result.
    double gain = -1;
    gboolean mute = FALSE;
    g_object_get(volume, "volume", &gain, "mute", &mute, nullptr);
    EXPECT_NEAR(gain, c.gain, 1e-6) << c.level;
    EXPECT_EQ(static_cast<bool>(mute), c.mute) << c.level;
  }
  EXPECT_EQ(graph_.Volume(), 0);
}

TEST_F(GraphTest, TheAudioRendererIsFoundDownstreamOfTheSource) {
  FilterPtr source;
  ASSERT_EQ(graph_.AddSourceFilter(videoFile_, QStringLiteral("Media File"), source), hr::S_OK);
  CaptureGraphBuilder builder(graph_);
  // With no renderer given, the builder picks the default sound output, which the search below
  // then has to find.
  ASSERT_EQ(builder.RenderStream({}, MajorType::Audio, source, nullptr, nullptr), hr::S_OK);
  std::shared_ptr<AudioRendererControl> audio;
  ASSERT_EQ(builder.FindInterface(SearchDirection::DownstreamOnly, source, audio), hr::S_OK);
  EXPECT_EQ(audio->OwnerFilter()->Name(), QStringLiteral("Default DirectSound Device"));
  auto clock = audio->OwnerFilter()->Query<ReferenceClock>();
  ASSERT_TRUE(clock);
  // Machines without sound get a silent output that offers no clock.
  const MediaResult result = graph_.SetSyncSource(clock);
  EXPECT_TRUE(result == hr::S_OK || result == hr::VFW_E_NO_CLOCK);
  // Must work whether the clock above was accepted or refused.
  EXPECT_EQ(graph_.SetDefaultSyncSource(), hr::S_OK);
  std::shared_ptr<TvTuner> tuner;
  // Nothing lies upstream of a file source, so the search ends with an error code and no tuner.
  EXPECT_EQ(builder.FindInterface(SearchDirection::UpstreamOnly, source, tuner), hr::E_NOINTERFACE);
}

TEST_F(GraphTest, APublishedGraphWritesItsLayoutWhenRun) {
  // Set before Run, which is when the layout gets written.
  graph_.SetGraphEdit(true);
  ASSERT_EQ(graph_.RenderFile(audioFile_), hr::S_OK);
  ASSERT_TRUE(Succeeded(graph_.Run()));
  const QStringList files = QDir(Graph::GraphEditFolder()).entryList({QStringLiteral("*.dot")});
  // Exactly one file is expected, so the folder must hold no layout from another graph at this
  // point.
  ASSERT_EQ(files.size(), 1);
  // The two parts are joined without a separator, so GraphEditFolder has to end with one.
  QFile dot(Graph::GraphEditFolder() + files[0]);
  ASSERT_TRUE(dot.open(QIODevice::ReadOnly));
  EXPECT_TRUE(dot.readAll().contains("digraph"));
}

}  // namespace
}  // namespace vantora
