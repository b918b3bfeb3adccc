// The capture routines on the virtual devices through CaptureSource and a
// fake host: preview, tuner/crossbar/standard set-up, image levels, the
// three sound routes into the preview and into a broadcast, the plain
// preview after a broadcast, and device loss and return.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include "CaptureFixture.h"
#include "broadcast/BroadcastPipeline.h"
#include "settings/SourceSettings.h"
#include "capture/CaptureGraph.h"
#include "platform/graph/GraphUtils.h"
#include "capture/PreviewFormat.h"
#include "platform/graph/ControlInterfaces.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/wm/ASFWriter.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

using std::chrono::seconds;

// Checks a plain camera from build to moving picture. This device has no preview pin and no
// hardware encoder, so the picture has to come from the capture pin, and the log line on
// capture_pin_forced confirms that path.
TEST_F(CaptureTest, TestCameraPreviewShowsMovingPictures) {
  UseVideoDevice(kCamera, kCameraId);
  BuildPreview(5);
  const TTVCard_Analog& card = source_->Record();
  EXPECT_EQ(host_->Caption(), QStringLiteral(" - Preview"));
  EXPECT_EQ(card.SourceNumber, 1);
  EXPECT_EQ(card.DeviceName, kCamera);
  EXPECT_FALSE(card.HasMpegEncoder);
  EXPECT_FALSE(card.PreviewPin);
  EXPECT_TRUE(card.CapturePin);
  EXPECT_TRUE(card.AudioPin);
  EXPECT_EQ(card.Graph->State(), GraphState::Running);
  EXPECT_GE(host_->volumeApplied, 1);
  // Two of these lines report an absence, and both are right for this camera: it has no CCIR656
  // pin and no MPEG encoder. The texts are written out in full, so rewording a message in the
  // capture code means changing it here too.
  for (const char* line : {"Inf - Start CreateGraphAnalog for Vantora Test Camera", "Inf - Searching capture device...",
                           "Inf - Video Capture Sources : Using : Vantora Test Camera", "Inf - Creating the graph...",
                           "Inf - \"Capture\" : Capture Video Pin Found.", "Err - NOT Found - CCIR656 Video PIN.",
                           "Inf - \"Audio\" :  Audio Pin Found.", "Inf - Capture Device - NO MPEG Hardware Encoder.",
                           "Inf - capture_pin_forced : active", "Inf - The Graph has been created.",
                           "Inf - Preview Graph :", "Inf - Filter : VideoWindow1", "Inf - CreateGraphAnalog Done."})
    EXPECT_TRUE(Logged(QString::fromUtf8(line))) << line;
  EXPECT_TRUE(host_->graphList.contains(QStringLiteral("TV Capture Filter")));
  // Moving: the pictures keep coming and change.
  const QImage first = host_->renderer->LatestFrame();
  // The count is taken after the first picture is saved, so five more must arrive before the two
  // are compared. A frozen picture that is delivered again and again would pass the count and
  // still fail the comparison.
  const int before = FramesNow();
  ASSERT_TRUE(WaitFor([&] { return FramesNow() >= before + 5; }));
  EXPECT_NE(host_->renderer->LatestFrame(), first);
  EXPECT_EQ(host_->renderer->LatestFrame().size(), QSize(640, 480));
}

// Clearing must drop the graph, filters and pins, give the record its start values back and empty
// the caption. The host also has to be told to let go of the picture, which the detached counter
// shows.
TEST_F(CaptureTest, ClearTVCardGraphEmptiesTheRecord) {
  UseVideoDevice(kCamera, kCameraId);
  BuildPreview();
  source_->ClearTVCardGraph();
  const TTVCard_Analog& card = source_->Record();
  EXPECT_FALSE(card.Graph);
  EXPECT_FALSE(card.CaptureFilter);
  EXPECT_FALSE(card.CapturePin);
  EXPECT_FALSE(card.AsfWriter);
  EXPECT_EQ(card.SourceNumber, 0);
  // An unset crossbar slot is -1 and not 0, because 0 is a real pin number: the tuner input of the
  // virtual TV card is input 0.
  EXPECT_EQ(card.CrossbarPins[0], -1);
  EXPECT_EQ(host_->Caption(), QString());
  EXPECT_TRUE(Logged(QStringLiteral("Inf - Clear TVCardGraph...")));
  EXPECT_GE(host_->detached, 1);
}

// Preview resolutions: fixed character positions.
struct ResolutionCase {
  const char* name;
  const char* stored;
  QSize picture;
  const char* line;  // expected log line, or null
};

class PreviewResolution : public CaptureTest, public ::testing::WithParamInterface<ResolutionCase> {};

// Stores a size as text, builds the preview and waits for pictures of the expected size. For a
// size that can't be set, the expected picture is the device's usual 640x480, together with the
// log line that reports the failure.
TEST_P(PreviewResolution, SetsTheStoredSize) {
  const ResolutionCase& c = GetParam();
  UseVideoDevice(kCamera, kCameraId);
  store_->WriteString(Key(keys::ResolutionS), QString::fromUtf8(c.stored));
  BuildPreview();
  ASSERT_TRUE(WaitFor([&] { return host_->renderer->LatestFrame().size() == c.picture; }))
      << host_->renderer->LatestFrame().width() << "x" << host_->renderer->LatestFrame().height();
  // Cases with a null line expect no particular message, so for them the picture size alone
  // decides.
  if (c.line) {
    EXPECT_TRUE(Logged(QString::fromUtf8(c.line))) << c.line;
  }
}

// The width is read from characters 0 to 2 and the height from characters 4 to 6. "320x240" gives
// 320 and 240, but "1280x720" gives "128" and "x72", which joined by an "x" make the "128xx72" of
// the log line, and the picture stays at 640x480.
INSTANTIATE_TEST_SUITE_P(
    Capture, PreviewResolution,
    ::testing::Values(ResolutionCase{"Qvga", "320x240", {320, 240}, nullptr},
                      ResolutionCase{"Pal", "768x576", {768, 576}, nullptr},
                      ResolutionCase{"FourDigits", "1280x720", {640, 480}, "Err2 - Preview Resolution setting to 128xx72 failed"}),
    [](const auto& info) { return std::string(info.param.name); });

// The virtual TV card: standard, inputs, sound input and channel, read back
// from the device. Its crossbar inputs: 0 tuner, 1 composite, 2 S-Video,
// 3 composite, 4 audio tuner, 5 and 6 audio line, 7 a second S-Video;
// outputs: 0 video decoder, 1 audio decoder.
struct TunerCase {
  const char* name;
  int country;  // 0: not stored
  bool forceStandard;
  // Counts only when forceStandard is set: 0 then gives 0x10 and 1 gives 0x1, whatever the country
  // says.
  int tvStandard;
  // 0 selects the tuner, 1 composite and 2 S-Video. Where the card has two inputs of a kind, the
  // next two fields choose between them.
  int videoInput;
  // Zero-based choice among the composite inputs: 0 would be crossbar input 1, and 1 is crossbar
  // input 3.
  int crossbarComposite;
  // Zero-based choice among the S-Video inputs: 0 is crossbar input 2, and 1 is crossbar input 7.
  int crossbarSvideo;
  // 0 routes the audio tuner (crossbar input 4), 1 the first audio line (input 5) and 2 the second
  // (input 6). The choice does not depend on the video input.
  int soundInput;
  int channel;  // -1: not stored (5)
  long standard;
  long videoRoute;
  long audioRoute;
  // Can differ from the stored channel: a stored 0 ends up as 4, and with nothing stored the tuner
  // gets 5.
  long tunedChannel;
};

class TvCardSetup : public CaptureTest, public ::testing::WithParamInterface<TunerCase> {};

// Writes the settings first, because the build is what carries them to the device, and then asks
// the device's own interfaces for the result. Reading back from the device shows that the values
// arrived and were not merely noted in the record.
TEST_P(TvCardSetup, ReachesTheDevice) {
  const TunerCase& c = GetParam();
  UseVideoDevice(kTvCard, kTvCardId);
  if (c.country) store_->WriteInteger(QString(keys::Country), c.country);
  store_->WriteBoolean(Key(keys::ForceTVStandard), c.forceStandard);
  store_->WriteInteger(Key(keys::MpegTVStandard), c.tvStandard);
  store_->WriteInteger(Key(keys::VideoInput), c.videoInput);
  store_->WriteInteger(Key(keys::CrossbarComposite), c.crossbarComposite);
  store_->WriteInteger(Key(keys::CrossbarSvideo), c.crossbarSvideo);
  store_->WriteInteger(Key(keys::ChannelSoundInput), c.soundInput);
  // Zero has to be written, since a stored 0 and a missing channel lead to different results (4
  // and 5). That is why the marker for "not stored" is -1.
  if (c.channel >= 0) store_->WriteInteger(Key(keys::ChannelNo), c.channel);
  BuildPreview();
  const TTVCard_Analog& card = source_->Record();
  // The interfaces are used without further checks below, so the test has to stop here if one of
  // them was not found.
  ASSERT_TRUE(card.VideoDecoder && card.Tuner && card.Crossbar && card.TVAudio);
  EXPECT_FALSE(card.Crossbar2);
  EXPECT_TRUE(card.PreviewPin);
  EXPECT_FALSE(card.HasMpegEncoder);
  long value = 0;
  card.VideoDecoder->get_TVFormat(value);
  EXPECT_EQ(value, c.standard);
  // The argument is the output pin and the result is the input connected to it: output 0 shows the
  // picture route, output 1 the sound route.
  card.Crossbar->get_IsRoutedTo(0, value);
  EXPECT_EQ(value, c.videoRoute);
  card.Crossbar->get_IsRoutedTo(1, value);
  EXPECT_EQ(value, c.audioRoute);
  card.Tuner->get_Channel(value);
  EXPECT_EQ(value, c.tunedChannel);
  // The slots describe the card and not the selection, so the same numbers hold in all the cases.
  // Slot 1 keeps the first composite input (1) and slot 2 the audio tuner input (4), also when
  // another input is routed.
  EXPECT_EQ(card.CrossbarPins[7], 0);
  EXPECT_EQ(card.CrossbarPins[1], 1);
  EXPECT_EQ(card.CrossbarPins[8], 0);
  EXPECT_EQ(card.CrossbarPins[2], 4);
  // Logged with "Err", but expected here: this card has one crossbar, and the build goes on
  // without the second.
  EXPECT_TRUE(Logged(QStringLiteral("Err - Could not find IID_IAMCrossbar2 - required for some combo cards")));
  EXPECT_EQ(host_->Caption(), QStringLiteral(" - Preview"));
}

// In Composite2, video input 1 with composite choice 1 means the second composite input, so output
// 0 is routed to 3, and sound input 2 routes output 1 to 6. In ForceNtsc, country 49 alone would
// give 0x10 as in Germany, but the forced standard 1 wins and gives 0x1.
INSTANTIATE_TEST_SUITE_P(
    Capture, TvCardSetup,
    ::testing::Values(
        //       name            country force std in comp sv snd  ch   standard  vid aud ch
        TunerCase{"Germany",       49,  false, 0, 0, 0, 0, 0, 12,  0x10,     0, 4, 12},
        TunerCase{"NoCountry",      0,  false, 0, 0, 0, 0, 0, -1,  0x1,      0, 4, 5},
        TunerCase{"FranceSecamL",  33,  false, 0, 0, 0, 0, 1, 7,   0x40000,  0, 5, 7},
        TunerCase{"ForcePalB",      1,  true,  0, 0, 0, 0, 0, 5,   0x10,     0, 4, 5},
        TunerCase{"ForceNtsc",     49,  true,  1, 0, 0, 0, 0, 5,   0x1,      0, 4, 5},
        TunerCase{"Composite2",    44,  false, 0, 1, 1, 0, 2, 20,  0x100,    3, 6, 20},
        TunerCase{"SVideo1",       44,  false, 0, 2, 0, 0, 1, 20,  0x100,    2, 5, 20},
        TunerCase{"SVideo2",       44,  false, 0, 2, 0, 1, 0, 20,  0x100,    7, 4, 20},
        TunerCase{"ChannelZero",   44,  false, 0, 0, 0, 0, 0, 0,   0x100,    0, 4, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// On this card the picture is switched by one crossbar and the sound by another. The build has to
// find two separate filters, route composite on the first and the line input on the second.
TEST_F(CaptureTest, ComboCardTakesItsSoundFromTheSecondCrossbar) {
  UseVideoDevice(kMpegCard, kMpegCardId);
  store_->WriteInteger(Key(keys::VideoInput), 1);
  store_->WriteInteger(Key(keys::ChannelSoundInput), 2);
  BuildPreview();
  const TTVCard_Analog& card = source_->Record();
  ASSERT_TRUE(card.Crossbar && card.Crossbar2);
  EXPECT_NE(card.CrossbarFilter, card.Crossbar2Filter);
  // Starts at -2, which is no pin number and not the -1 of an unset slot either, so a call that
  // leaves the value alone can't pass the check.
  long value = -2;
  // Audio inputs of the second crossbar: 0 tuner, 1 and 2 line.
  card.Crossbar2->get_IsRoutedTo(0, value);
  EXPECT_EQ(value, 2);
  // The sound slots now hold inputs of the second crossbar: slot 2 is its tuner input 0, where the
  // single-crossbar card has 4, and slot 4 is its second line input.
  EXPECT_EQ(card.CrossbarPins[2], 0);
  EXPECT_EQ(card.CrossbarPins[4], 2);
  card.Crossbar->get_IsRoutedTo(0, value);
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(Logged(QStringLiteral("Inf - Crossbar2 : Audio Line In 4 : Pin : 2")));
  // It previews through its encoder graph.
  EXPECT_TRUE(card.HasMpegEncoder);
  EXPECT_TRUE(Logged(QStringLiteral("Inf - Capture Device with MPEG Hardware Encoder.")));
  EXPECT_EQ(host_->Caption(), QStringLiteral(" - Preview"));
}

// Stored levels are slider positions from 0 to 255, spread over the device's own range with the
// fraction cut off. Contrast 128 over 0..100 is 100*128/255 = 50.2, so 50. Saturation -100 counts
// as 100, and 200*100/255 = 78.4 gives 78. Hue 127 over -90..90 is 180*127/255 = 89.6, cut to 89,
// and -90 + 89 = -1.
TEST_F(CaptureTest, ImageLevelsReachTheProcAmpScaled) {
  UseVideoDevice(kTvCard, kTvCardId);
  store_->WriteInteger(Key(keys::Brightness), 255);   // -50..50
  store_->WriteInteger(Key(keys::Contrast), 128);     // 0..100
  store_->WriteInteger(Key(keys::Saturation), -100);  // 0..200, sign dropped
  store_->WriteInteger(Key(keys::Sharpness), 0);      // 0..15; hue not stored: its default
  BuildPreview();
  // A plain pointer into the record, which keeps the ownership. It is used while the record still
  // holds the graph built above.
  VideoProcAmp* amp = source_->Record().VideoProcAmp.get();
  ASSERT_TRUE(amp);
  auto value = [&](ProcAmpProperty p) {
    long v = 0, flags = 0;
    amp->Get(p, v, flags);
    return v;
  };
  EXPECT_EQ(value(ProcAmpProperty::Brightness), 50);
  EXPECT_EQ(value(ProcAmpProperty::Contrast), 50);
  EXPECT_EQ(value(ProcAmpProperty::Saturation), 78);
  EXPECT_EQ(value(ProcAmpProperty::Hue), -1);  // slider 127 of -90..90
  EXPECT_EQ(value(ProcAmpProperty::Sharpness), 0);
  EXPECT_TRUE(Logged(QStringLiteral("Inf - ImageSettings loaded.")));
  // The dialog's slider routines on the same device.
  EXPECT_EQ(SliderFromProcAmp(amp, ProcAmpProperty::Brightness, 50, -50), 255);
  // The upper limit comes before the lower one in these calls. Slider 128 over a span of 100 gives
  // offset 50, and -50 + 50 = 0.
  SetProcAmpFromSlider(128, amp, ProcAmpProperty::Brightness, 50, -50);
  EXPECT_EQ(value(ProcAmpProperty::Brightness), 0);
  // The limits start at 7, a value the hue range does not have as a limit. After the call with a
  // null device the minimum must still be 7, so without a device the outputs are left alone.
  long minimum = 7, maximum = 7, step = 0, def = 0;
  GetProcAmpRange(nullptr, ProcAmpProperty::Hue, minimum, maximum, step, def);
  EXPECT_EQ(minimum, 7);
  GetProcAmpRange(amp, ProcAmpProperty::Hue, minimum, maximum, step, def);
  EXPECT_EQ(minimum, -90);
  EXPECT_EQ(maximum, 90);
  // Without a device the slider position is 0, the lower end and not the middle.
  EXPECT_EQ(SliderFromProcAmp(nullptr, ProcAmpProperty::Hue, 90, -90), 0);
}

// The two conversions cut off fractions, so they are not exact opposites: slider 128 becomes
// offset 50 (100*128/255 = 50.2), and offset 50 becomes slider 127 (50*255/100 = 127.5).
TEST(CaptureScaling, SlidersAndDeviceOffsets) {
  EXPECT_EQ(SliderToDeviceOffset(255, 100), 100);
  EXPECT_EQ(SliderToDeviceOffset(128, 100), 50);
  EXPECT_EQ(SliderToDeviceOffset(0, 100), 0);
  EXPECT_EQ(DeviceOffsetToSlider(50, 100), 127);
  // An empty range has no scale to divide by, and the result is defined as 0.
  EXPECT_EQ(DeviceOffsetToSlider(50, 0), 0);
  // The flag depends on the property, so one constant for all of them would not do.
  EXPECT_EQ(ImageSettingFlags(ProcAmpProperty::Saturation), 2);
  EXPECT_EQ(ImageSettingFlags(ProcAmpProperty::Hue), 1);
}

// The lookup returns 0 for a blank name and for a name that is not listed, which is also the index
// of the first device. A caller can't tell "not found" from "first device" by the index alone. An
// unknown id does not matter as long as the name matches.
TEST(CaptureCardFamily, CardNamesAndDeviceIndex) {
  EXPECT_EQ(CardModelName(5), QStringLiteral("Hauppauge PVR 250"));
  EXPECT_EQ(CardModelName(99), QString());
  EXPECT_EQ(FindCaptureDeviceIndex(QStringLiteral("  "), QString(), true), 0);
  const DeviceList list(DeviceCategory::VideoInput, true);
  // Stays at -1 if the virtual card is not listed, so that a missing card is not mistaken for
  // index 0.
  int tv = -1;
  for (int i = 0; i < list.Count(); ++i)
    if (list.FriendlyName(i) == kTvCard) tv = i;
  EXPECT_EQ(FindCaptureDeviceIndex(kTvCard, QStringLiteral("unknown"), true), tv);
  EXPECT_EQ(FindCaptureDeviceIndex(QStringLiteral("No Such Device"), QString(), true), 0);
}

// The three sound routes: each reaches an audio renderer in the preview and
// the writer's audio input in a broadcast.
struct SoundCase {
  const char* name;
  // The setting that switches this route on, and the one thing that differs in the stored settings
  // between the cases.
  keys::Key flag;
  const char* renderLine;
  const char* filterName;  // the preview's sound filter, or null (the capture filter's own pin)
};

class SoundRoute : public CaptureTest, public ::testing::WithParamInterface<SoundCase> {
 protected:
  // Stores a device for the sound card route and one for the stream rendering route in each case,
  // whichever is tested. The flag from the parameter then decides alone which route the build
  // takes.
  void SetUpRoute() {
    UseVideoDevice(kTvCard, kTvCardId);
    // Devices are stored by their position in the category's list, so the position is looked up by
    // name and not written as a fixed number.
    store_->WriteInteger(Key(keys::AudioCapture), DeviceIndex(DeviceCategory::AudioInput, QStringLiteral("Vantora Test Tone")));
    store_->WriteInteger(Key(keys::StreamRendering),
                         DeviceIndex(DeviceCategory::KsAudio, QStringLiteral("Vantora Virtual TV Audio")));
    store_->WriteBoolean(Key(GetParam().flag), true);
  }
  // Buffers received by the audio renderers of the graph.
  int AudioBuffers() const {
    // Adds up the buffers of the whole graph, because the routes need not end in a renderer of the
    // same name. Filters without the renderer interface are passed over.
    int buffers = 0;
    for (const FilterPtr& f : source_->Record().Graph->EnumFilters())
      if (auto r = f->Query<AudioRendererControl>()) buffers += r->BuffersReceived();
    return buffers;
  }
};

// Follows one sound route through a full cycle on the same record: preview, broadcast with
// preview, and plain preview again. The saved file is looked at last, when the restart has taken
// the writer out of the graph.
TEST_P(SoundRoute, ReachesThePreviewAndTheBroadcast) {
  const SoundCase& c = GetParam();
  SetUpRoute();
  BuildPreview();
  TTVCard_Analog& card = source_->Record();
  EXPECT_TRUE(Logged(QString::fromUtf8(c.renderLine))) << c.renderLine;
  if (c.filterName) {
    EXPECT_TRUE(card.Graph->FindFilterByName(QString::fromUtf8(c.filterName)));
  }
  ASSERT_TRUE(WaitFor([&] { return AudioBuffers() >= 10; })) << AudioBuffers();

  // Broadcast: what the start does before calling the insertion.
  const QString folder = dir_.filePath(QStringLiteral("out"));
  store_->WriteString(keys::BroadcastKey(1, keys::BroadcastFolder), folder);
  store_->WriteBoolean(keys::BroadcastKey(1, keys::SaveBrodcast), true);
  store_->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), 0);
  // Set before the insertion, which works on a record marked as prepared. The flag also serves as
  // the result: it must still be true afterwards.
  card.BroadcastPrepared = true;
  SourceSettings settings;
  ReadSourceSettings(*store_, 1, settings);
  // The settings are copied into the record before the writer is prepared, since the writer is set
  // up from the record's copy.
  card.BroadcastSettings = settings.broadcast;
  PrepareASFWriter(card.AsfWriter, card.BroadcastSettings, settings.relay, settings.rtmp, settings.webrtc,
                   settings.fileNaming.mode, 1, nullptr);
  ASSERT_TRUE(card.AsfWriter);
  // The tees have to exist before the insertion, whose part is to add them to the graph and
  // connect them. One splits the picture and one the sound between preview and writer.
  CreateFilterByClsid(clsid::InfTee, card.VideoTee);
  CreateFilterByClsid(clsid::InfTee, card.AudioTee);
  source_->TVInsertInfTeeforBroadcast();
  ASSERT_TRUE(card.BroadcastPrepared) << log_.Lines().join('\n').toStdString();
  EXPECT_TRUE(Logged(QStringLiteral("Inf - InfTeeV Filter added to the graph.")));
  EXPECT_TRUE(Logged(QStringLiteral("Inf - InfTeeA Filter added to the graph.")));
  EXPECT_TRUE(Logged(QStringLiteral("Inf - TVInsertInfTeeforBroadcast done.")));
  ASSERT_TRUE(Succeeded(card.Graph->Run()));
  // Both counts are taken after the graph has been started, so what is waited for next must have
  // arrived during the broadcast.
  const int frames = FramesNow();
  const int buffers = AudioBuffers();
  // The preview keeps its picture and its sound while broadcasting.
  ASSERT_TRUE(WaitFor([&] { return FramesNow() >= frames + 40 && AudioBuffers() >= buffers + 10; }, seconds(30)));

  // Stop: the plain preview again, and the saved file has both streams.
  source_->RestartTVPreview();
  // The restart takes the tees and the writer out of the graph and resets the flag, but the record
  // keeps the writer object. ClearTVCardGraph differs here: it drops the writer as well.
  EXPECT_FALSE(card.BroadcastPrepared);
  EXPECT_FALSE(card.Graph->FindFilterByName(QStringLiteral("InfTeeV")));
  EXPECT_FALSE(card.Graph->FindFilterByName(QStringLiteral("ASF Writer")));
  EXPECT_TRUE(card.AsfWriter) << "the writer stays with the record";
  EXPECT_EQ(host_->Caption(), QStringLiteral(" - Preview"));
  EXPECT_TRUE(Logged(QStringLiteral("Inf - RestartTVPreview Done.")));
  const int after = FramesNow();
  EXPECT_TRUE(WaitFor([&] { return FramesNow() >= after + 5; }));
  const QStringList files = QDir(folder).entryList({QStringLiteral("*.wmv")}, QDir::Files);
  // One broadcast must leave exactly one file, and the probe below reads that one.
  ASSERT_EQ(files.size(), 1);
  QProcess probe;
  // Needs ffprobe on the search path. It prints one line per stream with codec name and type. If
  // it can't be started, the wait below returns false and the test ends there.
  probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_type,codec_name", "-of",
                                          "csv=p=0", QDir(folder).filePath(files.first())});
  ASSERT_TRUE(probe.waitForFinished(30000));
  const QString streams = QString::fromUtf8(probe.readAllStandardOutput());
  EXPECT_TRUE(streams.contains(QStringLiteral("audio"))) << streams.toStdString();
  EXPECT_TRUE(streams.contains(QStringLiteral("video"))) << streams.toStdString();
  EXPECT_TRUE(streams.contains(QStringLiteral("wmav2"))) << streams.toStdString();
}

// The names in the last column are looked up in the preview graph. The third route takes its sound
// from the capture filter and adds no sound filter of its own, so there is none to look for.
INSTANTIATE_TEST_SUITE_P(
    Capture, SoundRoute,
    ::testing::Values(SoundCase{"SoundCardInput", keys::RenderAudio, "Inf - Rendering Audio Capture Source.",
                                "Audio Capture Filter"},
                      SoundCase{"StreamRendering", keys::StreamRenderAudio, "Inf - Rendering Audio Rendering Device.",
                                "Audio Rendering Filter"},
                      SoundCase{"AudioPin", keys::AudioPinRendering, "Inf - Rendering audio pin OK", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Unplugs the camera under a running preview and plugs it in again, twice. The source reports loss
// and return to the host, and the rebuild is done by the host's callback.
TEST_F(CaptureTest, DeviceLossAndReturn) {
  UseVideoDevice(kCamera, kCameraId);
  BuildPreview();
  // A short interval, so that loss and return are noticed well within the waiting times of the
  // test.
  source_->SetPollInterval(100);
  // The old graph is cleared before the new one is built, so the rebuild does not start from
  // filters of the device that went away.
  host_->onReturned = [this] {
    source_->ClearTVCardGraph();
    source_->CreateGraphAnalog();
  };
  SetVirtualDeviceUnplugged(kCameraId, true);
  ASSERT_TRUE(WaitFor([&] { return !host_->lost.isEmpty(); }));
  EXPECT_EQ(host_->lost, QStringList{kCamera});
  EXPECT_TRUE(source_->DeviceLost());
  EXPECT_EQ(host_->Caption(), QStringLiteral(" - Device lost"));
  EXPECT_TRUE(Logged(QStringLiteral("Err - Capture device lost: Vantora Test Camera")));
  EXPECT_NE(source_->Record().Graph->State(), GraphState::Running);
  // The 0 is the lookup's answer for a device it can't find, not the camera's position.
  EXPECT_EQ(FindCaptureDeviceIndex(kCamera, kCameraId, true), 0) << "no longer listed";
  // Polls go on while it is away; nothing is rebuilt.
  QElapsedTimer away;
  away.start();
  // Used as a plain delay, so its result is ignored. 400 ms cover several polls at the interval of
  // 100 set above.
  WaitFor([&] { return away.elapsed() > 400; });
  EXPECT_TRUE(host_->returned.isEmpty());

  SetVirtualDeviceUnplugged(kCameraId, false);
  ASSERT_TRUE(WaitFor([&] { return !host_->returned.isEmpty(); }));
  EXPECT_TRUE(Logged(QStringLiteral("Inf - Capture device returned: Vantora Test Camera")));
  EXPECT_FALSE(source_->DeviceLost());
  ASSERT_TRUE(WaitFor([&] { return FramesNow() >= 3; }, seconds(20)));
  EXPECT_EQ(host_->Caption(), QStringLiteral(" - Preview"));
  // And it can be lost again.
  SetVirtualDeviceUnplugged(kCameraId, true);
  // The names pile up in the host's list, so a size of 2 means a second report. It shows that the
  // polling also watches the rebuilt graph.
  ASSERT_TRUE(WaitFor([&] { return host_->lost.size() == 2; }));
  SetVirtualDeviceUnplugged(kCameraId, false);
  ASSERT_TRUE(WaitFor([&] { return host_->returned.size() == 2; }));
}

// Lost mid-broadcast: the graph stops without a crash, and the host can
// rebuild from an empty record when the device is back.
TEST_F(CaptureTest, DeviceLostWhileBroadcasting) {
  // Uses the camera's own audio pin for the sound, so the broadcast needs no second device and
  // both tees hang on the device that is about to vanish.
  UseVideoDevice(kCamera, kCameraId);
  store_->WriteBoolean(Key(keys::AudioPinRendering), true);
  BuildPreview();
  TTVCard_Analog& card = source_->Record();
  store_->WriteString(keys::BroadcastKey(1, keys::BroadcastFolder), dir_.filePath(QStringLiteral("out")));
  store_->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), 0);
  // The same order as in the sound route test: mark the record, copy the settings, prepare the
  // writer, create the tees, then insert.
  card.BroadcastPrepared = true;
  SourceSettings settings;
  ReadSourceSettings(*store_, 1, settings);
  card.BroadcastSettings = settings.broadcast;
  PrepareASFWriter(card.AsfWriter, card.BroadcastSettings, settings.relay, settings.rtmp, settings.webrtc,
                   settings.fileNaming.mode, 1, nullptr);
  CreateFilterByClsid(clsid::InfTee, card.VideoTee);
  CreateFilterByClsid(clsid::InfTee, card.AudioTee);
  source_->TVInsertInfTeeforBroadcast();
  ASSERT_TRUE(card.BroadcastPrepared);
  ASSERT_TRUE(Succeeded(card.Graph->Run()));
  const int frames = FramesNow();
  // Pictures must be flowing before the device is pulled, or the loss would not fall into a
  // running broadcast.
  ASSERT_TRUE(WaitFor([&] { return FramesNow() >= frames + 5; }, seconds(20)));

  source_->SetPollInterval(100);
  // Clearing matters more here than after a plain preview, because the record still holds the tees
  // and the writer of the broken broadcast.
  host_->onReturned = [this] {
    source_->ClearTVCardGraph();
    source_->CreateGraphAnalog();
  };
  SetVirtualDeviceUnplugged(kCameraId, true);
  ASSERT_TRUE(WaitFor([&] { return !host_->lost.isEmpty(); }));
  EXPECT_EQ(host_->Caption(), QStringLiteral(" - Device lost"));
  SetVirtualDeviceUnplugged(kCameraId, false);
  ASSERT_TRUE(WaitFor([&] { return !host_->returned.isEmpty(); }));
  EXPECT_FALSE(source_->Record().AsfWriter) << "the rebuild starts from an empty record";
  ASSERT_TRUE(WaitFor([&] { return FramesNow() >= 3; }, seconds(20)));
  EXPECT_EQ(host_->Caption(), QStringLiteral(" - Preview"));
}

// With the virtual devices switched off and no real camera present, the build has to end early
// with a log line and a caption for the user. The record then has no capture filter.
TEST_F(CaptureTest, NoCaptureDeviceEndsTheBuildWithALine) {
  store_->WriteBoolean(QString(keys::VirtualDevices), false);
  // A real camera would be found and used, so on such a machine the case can't be tested and is
  // skipped.
  if (DeviceList(DeviceCategory::VideoInput, false).Count() > 0) GTEST_SKIP() << "this machine has a camera";
  source_->CreateGraphAnalog();
  EXPECT_TRUE(Logged(QStringLiteral("Err - No video capture device found.")));
  EXPECT_EQ(host_->Caption(), QStringLiteral(" - No capture device"));
  EXPECT_FALSE(source_->Record().CaptureFilter);
}

}  // namespace
}  // namespace vantora::test
