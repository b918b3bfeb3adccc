// Device lists and the virtual devices, driven through the same graph
// operations the capture builders use.

#include <gtest/gtest.h>

#include "MediaFixtures.h"
#include "platform/graph/CaptureGraphBuilder.h"
#include "platform/graph/ControlInterfaces.h"
#include "platform/graph/ElementFilter.h"
#include "platform/graph/GstParts.h"
#include "platform/graph/DeviceList.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/graph/Graph.h"
#include "platform/graph/VideoRenderer.h"
#include "support/WaitFor.h"

namespace vantora {
namespace {

// Takes the virtual capture devices from their listing to moving pictures. Most tests bind a
// filter by its friendly name, add it to the fixture's graph, find pins or control interfaces
// through the capture graph builder, render streams into a video renderer and run the graph.
// Filters are added before the builder works on them, and formats, routes and stream IDs are set
// up before the graph runs. Pictures arrive while the graph is running, so the tests poll the
// renderer's frame count instead of expecting a frame at once.
FilterPtr BindVirtual(DeviceCategory category, const QString& name) {
  // The second argument asks for the virtual devices too; without it the names looked up here
  // would not be listed.
  DeviceList list(category, true);
  for (int i = 0; i < list.Count(); ++i)
    if (list.FriendlyName(i) == name) return list.BindFilter(i);
  return nullptr;
}

// Goes through the pins in the filter's own order and returns the first with that name, or null
// when none has it.
PinPtr PinNamed(const FilterPtr& f, const QString& name) {
  for (const PinPtr& p : f->Pins())
    if (p->Name() == name) return p;
  return nullptr;
}

// Members are destroyed in reverse order: the builder goes before the graph it was built on, and
// the log capture goes last, so it outlives the graph's teardown.
class DeviceTest : public ::testing::Test {
 protected:
  test::LogCapture log_;
  Graph graph_;
  CaptureGraphBuilder builder_{graph_};
};

TEST(DeviceListTest, VirtualDevicesFollowTheRealOnesAndCanBeHidden) {
  struct Case {
    DeviceCategory category;
    QStringList names;
  };
  const Case cases[] = {
      {DeviceCategory::VideoInput,
       {"Vantora Test Camera", "Vantora Virtual TV Card", "Vantora Virtual MPEG Encoder Card",
        "Vantora Virtual 656 Card"}},
      {DeviceCategory::AudioInput, {"Vantora Test Tone"}},
      {DeviceCategory::KsAudio, {"Vantora Virtual TV Audio"}},
      {DeviceCategory::KsEncoder, {"Vantora Virtual MPEG Encoder"}},
      {DeviceCategory::KsMultiplexer, {"Vantora Virtual MPEG Multiplexer"}},
  };
  for (const Case& c : cases) {
    // The machine running the test may have devices of its own, so positions are counted from the
    // real list. With two real cameras, the test camera is expected at index 2 and the 656 card at
    // index 5.
    const DeviceList all(c.category, true);
    const DeviceList real(c.category, false);
    ASSERT_EQ(all.Count(), real.Count() + c.names.size());
    for (int i = 0; i < real.Count(); ++i) {
      EXPECT_EQ(all.FriendlyName(i), real.FriendlyName(i));
      EXPECT_FALSE(all.IsVirtual(i));
    }
    for (int i = 0; i < c.names.size(); ++i) {
      const int index = real.Count() + i;
      EXPECT_EQ(all.FriendlyName(index), c.names[i]);
      EXPECT_TRUE(all.IsVirtual(index));
      EXPECT_FALSE(all.DisplayName(index).isEmpty());
      // The ID is compared with that of a newly built list, so it must not depend on the list
      // object that gave it.
      EXPECT_EQ(all.DisplayName(index), DeviceList(c.category, true).DisplayName(index)) << "IDs are stable";
    }
    // Count() is one past the last entry. Both ends out of range must give a null filter.
    EXPECT_FALSE(all.BindFilter(all.Count()));
    EXPECT_FALSE(all.BindFilter(-1));
  }
}

TEST(DeviceListTest, ListingPrintsEveryCategory) {
  QString text;
  QTextStream out(&text);
  PrintDeviceList(out, true);
  EXPECT_TRUE(text.contains(QStringLiteral("Video capture devices:")));
  EXPECT_TRUE(text.contains(QStringLiteral("  Vantora Test Camera  [vantora:virtual/test-camera]")));
  // This text spans the line break after the heading, so the virtual multiplexer must be the first
  // entry under it. The checks above only ask that their text occurs somewhere, which leaves room
  // for real devices.
  EXPECT_TRUE(text.contains(
      QStringLiteral("Hardware multiplexers:\n  Vantora Virtual MPEG Multiplexer  [vantora:virtual/mpeg-multiplexer]")));
}

TEST_F(DeviceTest, TestCameraHasOnlyACapturePinAndRendersItAsPreview) {
  FilterPtr camera = BindVirtual(DeviceCategory::VideoInput, QStringLiteral("Vantora Test Camera"));
  ASSERT_TRUE(camera);
  ASSERT_EQ(graph_.AddFilter(camera, QStringLiteral("TV Capture Filter")), hr::S_OK);
  PinPtr pin;
  EXPECT_EQ(builder_.FindPin(camera, PinDirection::Output, pin_category::Preview, MajorType::Video, false, 0, pin),
            hr::E_FAIL);
  ASSERT_EQ(builder_.FindPin(camera, PinDirection::Output, pin_category::Capture, MajorType::Video, false, 0, pin),
            hr::S_OK);
  EXPECT_EQ(pin->Name(), QStringLiteral("Capture"));
  // With an empty category the major type alone selects the pin, here the one named "Audio".
  ASSERT_EQ(builder_.FindPin(camera, PinDirection::Output, {}, MajorType::Audio, false, 0, pin), hr::S_OK);
  EXPECT_EQ(pin->Name(), QStringLiteral("Audio"));

  std::shared_ptr<StreamConfig> config;
  ASSERT_EQ(builder_.FindPinInterface(pin_category::Capture, MajorType::Video, camera, config), hr::S_OK);
  MediaType format;
  ASSERT_EQ(config->GetFormat(format), hr::S_OK);
  EXPECT_EQ(format.width, 640);
  // Only the size is changed; the other fields go back as they were read. The graph has not run
  // yet, so the change is accepted, and the 320x240 picture at the end shows that it reached the
  // stream.
  format.width = 320;
  format.height = 240;
  EXPECT_EQ(config->SetFormat(format), hr::S_OK);

  auto renderer = VideoRenderer::Create();
  ASSERT_EQ(graph_.AddFilter(renderer, QStringLiteral("VideoWindow1")), hr::S_OK);
  // The camera has no preview pin, so its capture pin is rendered instead. That is reported by a
  // success code other than S_OK, so a caller comparing with S_OK would take a working preview for
  // a failure.
  EXPECT_EQ(builder_.RenderStream(pin_category::Preview, MajorType::Video, camera, nullptr, renderer),
            hr::VFW_S_NOPREVIEWPIN);
  ASSERT_TRUE(Succeeded(graph_.Run()));
  ASSERT_TRUE(test::WaitFor([&] { return renderer->FrameCount() >= 5; }));
  EXPECT_EQ(renderer->LatestFrame().size(), QSize(320, 240));
  // The same format was accepted while the graph was stopped; only the running graph makes it fail
  // now.
  EXPECT_EQ(config->SetFormat(format), hr::VFW_E_NOT_STOPPED);
}

TEST_F(DeviceTest, TvCardControlsAreFoundUpstreamAndDriveThePicture) {
  FilterPtr card = BindVirtual(DeviceCategory::VideoInput, QStringLiteral("Vantora Virtual TV Card"));
  ASSERT_TRUE(card);
  ASSERT_EQ(graph_.AddFilter(card, QStringLiteral("TV Capture Filter")), hr::S_OK);
  std::shared_ptr<TvTuner> tuner;
  std::shared_ptr<TvAudio> tvAudio;
  std::shared_ptr<Crossbar> crossbar;
  std::shared_ptr<Crossbar> crossbar2;
  ASSERT_EQ(builder_.FindInterface(SearchDirection::UpstreamOnly, card, tuner), hr::S_OK);
  ASSERT_EQ(builder_.FindInterface(SearchDirection::UpstreamOnly, card, tvAudio), hr::S_OK);
  ASSERT_EQ(builder_.FindInterface(SearchDirection::UpstreamOnly, card, crossbar), hr::S_OK);
  // Starting from the crossbar's own filter, the search looks for a second crossbar further
  // upstream. This card has just one, unlike the encoder card, where the same search succeeds.
  EXPECT_EQ(builder_.FindInterface(SearchDirection::UpstreamOnly, crossbar->OwnerFilter(), crossbar2),
            hr::E_NOINTERFACE);
  // The control filters joined the graph.
  EXPECT_EQ(tuner->OwnerFilter()->GraphOwner(), &graph_);
  EXPECT_TRUE(graph_.FindFilterByName(QStringLiteral("Vantora Virtual TV Card Crossbar")));

  long outputs = 0, inputs = 0, related = 0, type = 0;
  ASSERT_EQ(crossbar->get_PinCounts(outputs, inputs), hr::S_OK);
  EXPECT_EQ(outputs, 2);
  EXPECT_EQ(inputs, 8);
  // The flag chooses the side: true asks about an input, false about an output. With only two
  // outputs, index 2 can only be an input.
  ASSERT_EQ(crossbar->get_CrossbarPinInfo(true, 2, related, type), hr::S_OK);
  EXPECT_EQ(type, connector::VideoSVideo);
  ASSERT_EQ(crossbar->get_CrossbarPinInfo(false, 1, related, type), hr::S_OK);
  EXPECT_EQ(type, connector::AudioDecoder);
  // Route takes the output first and the input second. Output 0 carries video, so audio input 4 is
  // refused while input 1 is accepted.
  EXPECT_EQ(crossbar->Route(0, 4), hr::VFW_E_CANNOT_CONNECT) << "audio input to the video decoder";
  EXPECT_EQ(crossbar->Route(0, 1), hr::S_OK);

  std::shared_ptr<AnalogVideoDecoder> decoder;
  ASSERT_EQ(builder_.FindInterface(SearchDirection::SelfAndNeighbours, card, decoder), hr::S_OK);
  EXPECT_EQ(decoder->put_TVFormat(0x1000), hr::S_OK);
  // A refused standard must leave the accepted one in place: the read that follows still gives
  // 0x1000.
  EXPECT_EQ(decoder->put_TVFormat(0x8), hr::E_INVALIDARG);
  long standard = 0;
  decoder->get_TVFormat(standard);
  EXPECT_EQ(standard, 0x1000);

  // The picture controls are asked of the card filter itself, while the tuner and the crossbar had
  // to be found by an upstream search.
  auto procAmp = card->Query<VideoProcAmp>();
  ASSERT_TRUE(procAmp);
  long minimum = 0, maximum = 0, step = 0, defaultValue = 0, flags = 0;
  ASSERT_EQ(procAmp->GetRange(ProcAmpProperty::Brightness, minimum, maximum, step, defaultValue, flags), hr::S_OK);
  EXPECT_EQ(minimum, -50);
  EXPECT_EQ(maximum, 50);
  // A value outside the range is refused, not clamped: 60 exceeds the maximum of 50. 20 lies
  // within -50 to 50 and is read back unchanged.
  EXPECT_EQ(procAmp->Set(ProcAmpProperty::Brightness, 60, kProcAmpFlagsAuto), hr::E_INVALIDARG);
  EXPECT_EQ(procAmp->Set(ProcAmpProperty::Brightness, 20, kProcAmpFlagsAuto), hr::S_OK);
  long value = 0;
  procAmp->Get(ProcAmpProperty::Brightness, value, flags);
  EXPECT_EQ(value, 20);

  EXPECT_EQ(tuner->put_CountryCode(49), hr::S_OK);
  EXPECT_EQ(tuner->put_InputType(0, TunerInputType::Antenna), hr::S_OK);
  EXPECT_EQ(tuner->put_Channel(0, -1, -1), hr::E_INVALIDARG);
  // The routing check above left video output 0 on input 1. It has to go back to input 0, or the
  // channel changes below would not show in the picture.
  ASSERT_EQ(crossbar->Route(0, 0), hr::S_OK);
  ASSERT_EQ(tuner->put_Channel(5, -1, -1), hr::S_OK);

  auto renderer = VideoRenderer::Create();
  ASSERT_EQ(graph_.AddFilter(renderer, QStringLiteral("VideoWindow1")), hr::S_OK);
  ASSERT_EQ(builder_.RenderStream(pin_category::Preview, MajorType::Video, card, nullptr, renderer), hr::S_OK);
  ASSERT_EQ(builder_.RenderStream({}, MajorType::Audio, card, nullptr, nullptr), hr::S_OK);
  ASSERT_TRUE(Succeeded(graph_.Run()));
  ASSERT_TRUE(test::WaitFor([&] { return renderer->FrameCount() >= 3; }));
  const QImage channel5 = renderer->LatestFrame();
  ASSERT_EQ(tuner->put_Channel(6, -1, -1), hr::S_OK);
  // Pictures already on their way may still show channel 5, so the wait is for three more than
  // have been counted after the change. If 10 had arrived by then, it waits for the 13th.
  const int after = renderer->FrameCount() + 3;
  ASSERT_TRUE(test::WaitFor([&] { return renderer->FrameCount() >= after; }));
  EXPECT_NE(renderer->LatestFrame(), channel5) << "the picture follows the channel";
}

TEST_F(DeviceTest, EncoderCardStreamIsDemultiplexedByStreamIdToAPlayingPreview) {
  FilterPtr card = BindVirtual(DeviceCategory::VideoInput, QStringLiteral("Vantora Virtual MPEG Encoder Card"));
  ASSERT_TRUE(card);
  ASSERT_EQ(graph_.AddFilter(card, QStringLiteral("TV Capture Filter")), hr::S_OK);
  std::shared_ptr<Crossbar> crossbar, crossbar2;
  ASSERT_EQ(builder_.FindInterface(SearchDirection::UpstreamOnly, card, crossbar), hr::S_OK);
  // This card has two crossbars in a row. Searching again from the first one's filter has to go
  // past it and return a different object.
  ASSERT_EQ(builder_.FindInterface(SearchDirection::UpstreamOnly, crossbar->OwnerFilter(), crossbar2), hr::S_OK);
  EXPECT_NE(crossbar, crossbar2);

  FilterPtr demux = CreateFilterByClsid(clsid::MPEG2Demultiplexer);
  ASSERT_TRUE(demux);
  ASSERT_EQ(graph_.AddFilter(demux, QStringLiteral("MPEG2Demuxf")), hr::S_OK);
  auto demultiplexer = demux->Query<Mpeg2Demultiplexer>();
  ASSERT_TRUE(demultiplexer);
  PinPtr videoPin, audioPin;
  // The test creates the demultiplexer's outputs itself, giving each the format it is to carry,
  // and needs the returned pins for the stream ID mapping below.
  ASSERT_EQ(demultiplexer->CreateOutputPin(
                MediaType{MajorType::Video, MediaSubtype::Mpeg2Video, 720, 576, 400000}, QStringLiteral("Video"),
                videoPin),
            hr::S_OK);
  ASSERT_EQ(demultiplexer->CreateOutputPin(
                MediaType{MajorType::Audio, MediaSubtype::MpegAudio, 0, 0, 0, 2, 48000, 256000},
                QStringLiteral("Audio"), audioPin),
            hr::S_OK);
  // In an MPEG program stream 0xE0 is the first video stream and 0xC0 the first MPEG audio stream.
  // Each pin is tied to its stream before anything is rendered from the demultiplexer.
  ASSERT_EQ(videoPin->Query<StreamIdMap>()->MapStreamId(0xE0, 1, 0, 0), hr::S_OK);
  ASSERT_EQ(audioPin->Query<StreamIdMap>()->MapStreamId(0xC0, 1, 0, 0), hr::S_OK);

  // The card's multiplexed stream ends at the demultiplexer, which then serves as the source for
  // the two separate render calls below.
  ASSERT_EQ(builder_.RenderStream(pin_category::Capture, MajorType::Stream, card, nullptr, demux), hr::S_OK);
  auto renderer = VideoRenderer::Create();
  ASSERT_EQ(graph_.AddFilter(renderer, QStringLiteral("VideoWindow1")), hr::S_OK);
  ASSERT_EQ(builder_.RenderStream({}, MajorType::Video, demux, nullptr, renderer), hr::S_OK);
  ASSERT_EQ(builder_.RenderStream({}, MajorType::Audio, demux, nullptr, nullptr), hr::S_OK);
  // The test added neither of these filters. Rendering put them in, because no decoder was passed
  // for the picture and no decoder or renderer for the sound.
  EXPECT_TRUE(graph_.FindFilterByName(QStringLiteral("Video Decoder")));
  EXPECT_TRUE(graph_.FindFilterByName(QStringLiteral("Default DirectSound Device")));
  ASSERT_TRUE(Succeeded(graph_.Run()));
  // Before the first picture shows, the stream has to be encoded, demultiplexed and decoded, so
  // this wait sets its own limit of 20 seconds.
  ASSERT_TRUE(test::WaitFor([&] { return renderer->FrameCount() >= 3; }, std::chrono::seconds(20)));
  // The width comes from the stream, not from the format declared on the pin: that said 720, the
  // decoded picture is 352 wide.
  EXPECT_EQ(renderer->LatestFrame().width(), 352);
}

TEST_F(DeviceTest, AStoredDecoderFromTheFilterListDecodesThePreview) {
  const DeviceList filters(DeviceCategory::Filters, true);
  FilterPtr videoDecoder, audioDecoder;
  // Names are matched only up to the opening bracket, as the text after it is not fixed here. The
  // null checks keep the first match of each kind, so later entries do not replace it.
  for (int i = 0; i < filters.Count(); ++i) {
    if (!videoDecoder && filters.FriendlyName(i).startsWith(QStringLiteral("MPEG-2 Video Decoder (")))
      videoDecoder = filters.BindFilter(i);
    if (!audioDecoder && filters.FriendlyName(i).startsWith(QStringLiteral("MPEG Audio Decoder (")))
      audioDecoder = filters.BindFilter(i);
  }
  ASSERT_TRUE(videoDecoder && audioDecoder);
  FilterPtr card = BindVirtual(DeviceCategory::VideoInput, QStringLiteral("Vantora Virtual MPEG Encoder Card"));
  ASSERT_EQ(graph_.AddFilter(card, QStringLiteral("TV Capture Filter")), hr::S_OK);
  FilterPtr demux = CreateFilterByClsid(clsid::MPEG2Demultiplexer);
  ASSERT_EQ(graph_.AddFilter(demux, QStringLiteral("MPEG2Demuxf")), hr::S_OK);
  // Both chosen decoders join the graph under names of their own before rendering, so that the
  // check for "Video Decoder" below can tell them from one the platform adds.
  ASSERT_EQ(graph_.AddFilter(videoDecoder, QStringLiteral("MPEG Video Decoder")), hr::S_OK);
  ASSERT_EQ(graph_.AddFilter(audioDecoder, QStringLiteral("MPEG Audio Decoder")), hr::S_OK);
  auto demultiplexer = demux->Query<Mpeg2Demultiplexer>();
  PinPtr videoPin, audioPin;
  ASSERT_EQ(demultiplexer->CreateOutputPin(MediaType{MajorType::Video, MediaSubtype::Mpeg2Video},
                                           QStringLiteral("Video"), videoPin),
            hr::S_OK);
  ASSERT_EQ(demultiplexer->CreateOutputPin(MediaType{MajorType::Audio, MediaSubtype::MpegAudio},
                                           QStringLiteral("Audio"), audioPin),
            hr::S_OK);
  // Output names are unique within a demultiplexer: a second "Video" is refused even though its
  // type differs. videoPin is passed in again and used right afterwards, so the refused call must
  // leave it on the first pin.
  EXPECT_EQ(demultiplexer->CreateOutputPin(MediaType{MajorType::Video}, QStringLiteral("Video"), videoPin),
            hr::VFW_E_DUPLICATE_NAME);
  ASSERT_EQ(videoPin->Query<StreamIdMap>()->MapStreamId(0xE0, 1, 0, 0), hr::S_OK);
  ASSERT_EQ(audioPin->Query<StreamIdMap>()->MapStreamId(0xC0, 1, 0, 0), hr::S_OK);
  ASSERT_EQ(builder_.RenderStream(pin_category::Capture, MajorType::Stream, card, nullptr, demux), hr::S_OK);
  auto renderer = VideoRenderer::Create();
  ASSERT_EQ(graph_.AddFilter(renderer, QStringLiteral("VideoWindow1")), hr::S_OK);
  // Passing the decoder routes the picture from the demultiplexer through it to the renderer. With
  // null in its place, as in the test before, rendering picks a decoder itself.
  ASSERT_EQ(builder_.RenderStream({}, MajorType::Video, demux, videoDecoder, renderer), hr::S_OK);
  ASSERT_EQ(builder_.RenderStream({}, MajorType::Audio, demux, audioDecoder, nullptr), hr::S_OK);
  EXPECT_FALSE(graph_.FindFilterByName(QStringLiteral("Video Decoder"))) << "no decoder of the platform's choice";
  ASSERT_TRUE(Succeeded(graph_.Run()));
  EXPECT_TRUE(test::WaitFor([&] { return renderer->FrameCount() >= 3; }, std::chrono::seconds(20)));
}

TEST_F(DeviceTest, Card656FeedsTheSeparateEncoder) {
  FilterPtr card = BindVirtual(DeviceCategory::VideoInput, QStringLiteral("Vantora Virtual 656 Card"));
  FilterPtr encoder = BindVirtual(DeviceCategory::KsEncoder, QStringLiteral("Vantora Virtual MPEG Encoder"));
  ASSERT_TRUE(card && encoder);
  ASSERT_EQ(graph_.AddFilter(card, QStringLiteral("TV Capture Filter")), hr::S_OK);
  ASSERT_EQ(graph_.AddFilter(encoder, QStringLiteral("MPEG Encoder")), hr::S_OK);
  PinPtr video656, i2s;
  // The category alone identifies this pin, so the major type is left open.
  ASSERT_EQ(builder_.FindPin(card, PinDirection::Output, pin_category::Video656, MajorType::Any, false, 0, video656),
            hr::S_OK);
  ASSERT_EQ(builder_.FindPin(card, PinDirection::Output, pin_category::AudioI2S, MajorType::Audio, false, 0, i2s),
            hr::S_OK);
  // The card and the encoder are separate filters here, so their video and sound pins are joined
  // one by one. Both links are made before the encoder's output is rendered.
  ASSERT_EQ(graph_.Connect(video656, PinNamed(encoder, QStringLiteral("Video In"))), hr::S_OK);
  ASSERT_EQ(graph_.Connect(i2s, PinNamed(encoder, QStringLiteral("Audio In"))), hr::S_OK);
  FilterPtr demux = CreateFilterByClsid(clsid::MPEG2Demultiplexer);
  ASSERT_EQ(graph_.AddFilter(demux, QStringLiteral("MPEG2Demuxf")), hr::S_OK);
  PinPtr videoPin;
  ASSERT_EQ(demux->Query<Mpeg2Demultiplexer>()->CreateOutputPin(MediaType{MajorType::Video, MediaSubtype::Mpeg2Video},
                                                                QStringLiteral("Video"), videoPin),
            hr::S_OK);
  // Only the picture gets an output and a stream ID; this test does not render the encoder's
  // sound.
  ASSERT_EQ(videoPin->Query<StreamIdMap>()->MapStreamId(0xE0, 1, 0, 0), hr::S_OK);
  // The multiplexed stream starts at the encoder, not at the card as in the encoder card tests.
  ASSERT_EQ(builder_.RenderStream({}, MajorType::Stream, encoder, nullptr, demux), hr::S_OK);
  auto renderer = VideoRenderer::Create();
  ASSERT_EQ(graph_.AddFilter(renderer, QStringLiteral("VideoWindow1")), hr::S_OK);
  ASSERT_EQ(builder_.RenderStream({}, MajorType::Video, demux, nullptr, renderer), hr::S_OK);
  ASSERT_TRUE(Succeeded(graph_.Run()));
  EXPECT_TRUE(test::WaitFor([&] { return renderer->FrameCount() >= 3; }, std::chrono::seconds(20)));
}

TEST_F(DeviceTest, AVanishingDeviceStopsTheGraphWithALoggedError) {
  FilterPtr camera = BindVirtual(DeviceCategory::VideoInput, QStringLiteral("Vantora Test Camera"));
  ASSERT_EQ(graph_.AddFilter(camera, QStringLiteral("TV Capture Filter")), hr::S_OK);
  auto renderer = VideoRenderer::Create();
  ASSERT_EQ(graph_.AddFilter(renderer, QStringLiteral("VideoWindow1")), hr::S_OK);
  ASSERT_TRUE(Succeeded(builder_.RenderStream(pin_category::Capture, MajorType::Video, camera, nullptr, renderer)));
  QString reported;
  // Connected before the graph runs, so that no error can be missed. The handler writes to a local
  // of this test, which the wait below polls.
  QObject::connect(&graph_, &Graph::errorStopped, [&](const QString& text) { reported = text; });
  ASSERT_TRUE(Succeeded(graph_.Run()));
  // One picture has to arrive first, so that the error hits a graph that is really delivering.
  ASSERT_TRUE(test::WaitFor([&] { return renderer->FrameCount() >= 1; }));
  // What a capture driver reports when its device is unplugged.
  GstElement* element = camera->Element().element.get();
  GError* error = g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND, "Device is gone");
  // The message takes its own copy of the error, so the local one still has to be freed here.
  // Posting hands the message over to GStreamer, so that is not released.
  gst_element_post_message(element, gst_message_new_error(GST_OBJECT(element), error, "unplugged"));
  g_error_free(error);
  ASSERT_TRUE(test::WaitFor([&] { return !reported.isEmpty(); }));
  EXPECT_EQ(graph_.State(), GraphState::Stopped);
  // The report joins the filter's name in the graph with the error's message. The debug text
  // "unplugged" is not part of it.
  EXPECT_EQ(reported, QStringLiteral("TV Capture Filter: Device is gone"));
  EXPECT_TRUE(log_.Contains(QStringLiteral("Err - TV Capture Filter: Device is gone")));
}

TEST_F(DeviceTest, AStalledTeeBranchDoesNotHoldUpTheOthers) {
  FilterPtr camera = BindVirtual(DeviceCategory::VideoInput, QStringLiteral("Vantora Test Camera"));
  ASSERT_EQ(graph_.AddFilter(camera, QStringLiteral("TV Capture Filter")), hr::S_OK);
  FilterPtr tee = CreateFilterByClsid(clsid::InfTee);
  ASSERT_EQ(graph_.AddFilter(tee, QStringLiteral("InfTeeV")), hr::S_OK);
  auto renderer = VideoRenderer::Create();
  ASSERT_EQ(graph_.AddFilter(renderer, QStringLiteral("VideoWindow1")), hr::S_OK);
  // The tee is passed as the filter between camera and renderer, so this call builds the first
  // branch. The later call that starts from the tee adds the second.
  ASSERT_EQ(builder_.RenderStream(pin_category::Capture, MajorType::Video, camera, tee, renderer), hr::S_OK);
  // A consumer that takes one picture and then never another.
  GstElement* stuck = gst_element_factory_make("appsink", nullptr);
  // With room for one buffer and dropping turned off, a full appsink blocks whoever feeds it.
  // Nothing here pulls from it, so its branch stalls after the first picture. With dropping on, it
  // would keep accepting pictures and the test would prove nothing.
  g_object_set(stuck, "max-buffers", 1u, "drop", FALSE, "sync", FALSE, nullptr);
  FilterPtr writer = MakeElementFilter(gst::ElementRef::Adopt(stuck), QStringLiteral("Stuck"),
                                       {{QStringLiteral("sink"), QStringLiteral("video"), {}, MajorType::Video}});
  ASSERT_EQ(graph_.AddFilter(writer, QStringLiteral("Stuck")), hr::S_OK);
  ASSERT_EQ(builder_.RenderStream({}, MajorType::Video, tee, nullptr, writer), hr::S_OK);
  ASSERT_TRUE(Succeeded(graph_.Run()));
  // A few pictures could get through on buffering alone before a stall showed. Sixty require the
  // renderer's branch to keep flowing while the other is blocked.
  EXPECT_TRUE(test::WaitFor([&] { return renderer->FrameCount() >= 60; }, std::chrono::seconds(15)));
}

}  // namespace
}  // namespace vantora
