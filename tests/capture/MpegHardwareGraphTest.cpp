// The hardware-encoder graph on the virtual encoder cards: the program
// stream through the demultiplexer and MPEG decoders to the preview and the
// sound renderer, stored decoders and their fallback, the LIVE preview that
// bypasses the encoder, and the separate encoder or multiplexer fed by the
// "656" pins.

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <iostream>

#include "CaptureFixture.h"
#include "capture/MpegHardwareGraph.h"
#include "platform/graph/ControlInterfaces.h"
#include "platform/graph/Graph.h"
#include "platform/graph/Pin.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

using std::chrono::seconds;

const QString k656Card = QStringLiteral("Vantora Virtual 656 Card");
const QString k656CardId = QStringLiteral("vantora:virtual/656-card");

// Adds graph lookups and a log dump to the capture fixture. The helpers read the source's current
// record at each call, so they stay usable after a rebuild has replaced the graph.
class MpegGraphTest : public CaptureTest {
 protected:
  int AudioBuffers() const {
    int buffers = 0;
    // Sums over the renderers in the graph, since the default sound renderer is found by its
    // interface and not by a name.
    for (const FilterPtr& f : source_->Record().Graph->EnumFilters())
      if (auto r = f->Query<AudioRendererControl>()) buffers += r->BuffersReceived();
    return buffers;
  }
  bool InGraph(const char* name) const {
    return static_cast<bool>(source_->Record().Graph->FindFilterByName(QString::fromLatin1(name)));
  }
  std::string LogText() const { return log_.Lines().join('\n').toStdString(); }
};

// Follows the encoder path from the build to picture and sound, and then through a rebuild. It
// checks the log, the filters in the graph and the formats on the demultiplexer's pins.
TEST_F(MpegGraphTest, EncoderCardPreviewsThroughTheDemultiplexerAndDecoders) {
  UseVideoDevice(kMpegCard, kMpegCardId);
  store_->WriteBoolean(Key(keys::ForcePreview), false);
  QElapsedTimer started;
  started.start();
  // Called directly and not through BuildPreview, so that the time of the build and the time to
  // the first picture can be measured apart.
  source_->CreateGraphAnalog();
  const qint64 built = started.elapsed();
  ASSERT_TRUE(WaitFor([&] { return FramesNow() >= 1; }, seconds(30))) << LogText();
  // The build includes the drivers' 500 ms wait; the graph runs at its end.
  std::cout << "[ figure ] encoder-card preview: build " << built << " ms, run to first picture "
            << started.elapsed() - built << " ms\n";
  TTVCard_Analog& card = source_->Record();
  EXPECT_TRUE(card.HasMpegEncoder);
  // The "Err" line about missing filters belongs to a good run: no decoders are stored here, so
  // the build falls back to the system's.
  for (const char* line :
       {"Inf - Rebuilding MPEG Hardware Graph.", "Inf - Capture Device with MPEG Hardware Encoding.",
        "Err - Missing filters - Using System Defaults.", "Inf - Mpeg2Demux interface created.",
        "Inf - Create DEMUX Video Output Pin Succeded.", "Inf - Create DEMUX Audio Output Pin Succeded.",
        "Inf - Video PID has been set.", "Inf - Audio PID has been set.",
        "Inf - Renderstream CaptureF->Mpeg2Demuxf OK.", "Inf - Renderstream Mpeg2Demuxf_VideoPin->VideoWindow1 OK.",
        "Inf - Renderstream Mpeg2Demuxf_AudioPin->Audio Default OK.", "Inf - Mpeg Graph :",
        "Inf - Rebuilding Done."})
    EXPECT_TRUE(Logged(QString::fromLatin1(line))) << line << "\n" << LogText();
  ASSERT_TRUE(card.DemuxFilter);
  EXPECT_TRUE(InGraph("MPEG2Demuxf"));
  EXPECT_TRUE(host_->graphList.contains(QStringLiteral("MPEG2Demuxf")));
  // The demultiplexer's pins declare the card's fixed format.
  for (const PinPtr& pin : card.DemuxFilter->Pins()) {
    if (pin->Name() == QLatin1String("Video")) {
      EXPECT_EQ(pin->Type().width, 720);
      EXPECT_EQ(pin->Type().height, 576);
      // The time per picture is in units of 100 ns: 400000 are 40 ms, which makes 25 pictures a
      // second.
      EXPECT_EQ(pin->Type().avgTimePerFrame, 400000);
      EXPECT_TRUE(pin->IsConnected());
    }
    if (pin->Name() == QLatin1String("Audio")) {
      EXPECT_EQ(pin->Type().sampleRate, 48000);
      EXPECT_EQ(pin->Type().channels, 2);
      EXPECT_TRUE(pin->IsConnected());
    }
  }
  const int frames = FramesNow();
  EXPECT_TRUE(WaitFor([&] { return FramesNow() >= frames + 10 && AudioBuffers() >= 10; }, seconds(30)))
      << "frames " << FramesNow() << " sound buffers " << AudioBuffers();
  // The default passed in is true, so a false can come only from a value that is really stored.
  EXPECT_FALSE(store_->ReadBoolean(Key(keys::ForcePreview), true)) << "written back as false";

  // The plain preview rebuild (after a broadcast) gives the same graph.
  source_->RestartTVPreview();
  EXPECT_TRUE(InGraph("MPEG2Demuxf"));
  EXPECT_FALSE(InGraph("InfTeeV"));
  // A fresh starting count, so that five new pictures are needed and those from before the rebuild
  // don't help.
  const int again = FramesNow();
  EXPECT_TRUE(WaitFor([&] { return FramesNow() >= again + 5; }, seconds(30)));
}

// A pair of stored decoder names with the log line it must lead to. Here, stored means that the
// graph holds the named decoders and not the system defaults.
struct DecoderCase {
  const char* name;
  const char* video;  // stored names
  const char* audio;
  const char* expectLine;
  bool stored;  // the stored filters are in the graph
};

class StoredDecoders : public MpegGraphTest, public ::testing::WithParamInterface<DecoderCase> {};

// Whichever decoders are used, picture and sound have to arrive. The names in the graph are fixed
// ones, "MPEG Video Decoder" and "MPEG Audio Decoder", and stand for the stored pair alone, so
// they are missing after a fallback.
TEST_P(StoredDecoders, DecodeThePreviewOrFallBackToTheDefaults) {
  const DecoderCase& c = GetParam();
  UseVideoDevice(kMpegCard, kMpegCardId);
  store_->WriteString(Key(keys::VideoDecoder), QString::fromLatin1(c.video));
  store_->WriteString(Key(keys::AudioDecoder), QString::fromLatin1(c.audio));
  BuildPreview(3);
  EXPECT_TRUE(Logged(QString::fromLatin1(c.expectLine))) << LogText();
  EXPECT_EQ(InGraph("MPEG Video Decoder"), c.stored);
  EXPECT_EQ(InGraph("MPEG Audio Decoder"), c.stored);
  EXPECT_TRUE(WaitFor([&] { return AudioBuffers() >= 5; }, seconds(30)));
}

INSTANTIATE_TEST_SUITE_P(
    Mpeg, StoredDecoders,
    ::testing::Values(
        // Stored in another letter case and with blanks: still found.
        DecoderCase{"Installed", " mpeg-2 video decoder (libav) ", "MPEG Audio Decoder (libav)",
                    "Inf - MPEG Video Decoder Filter : \" mpeg-2 video decoder (libav) \"", true},
        DecoderCase{"NotInstalled", "Some Vendor MPEG Decoder", "Some Vendor Audio Decoder",
                    "Err - Missing filters - Using System Defaults.", false},
        // The dialog's default entries name no filter.
        DecoderCase{"DialogDefaults", "Default MPEG Video Decoder", "Default MPEG Audio Decoder",
                    "Err - Missing filters - Using System Defaults.", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The card has an encoder, but with ForcePreview set the build must leave it aside: no rebuild for
// the encoder, no demultiplexer, and the picture straight from the card's preview pin.
TEST_F(MpegGraphTest, LivePreviewBypassesTheEncoder) {
  UseVideoDevice(kMpegCard, kMpegCardId);
  store_->WriteBoolean(Key(keys::ForcePreview), true);
  BuildPreview(3);
  EXPECT_FALSE(Logged(QStringLiteral("Inf - Rebuilding MPEG Hardware Graph.")));
  EXPECT_FALSE(InGraph("MPEG2Demuxf"));
  EXPECT_TRUE(source_->Record().PreviewPin->IsConnected());
  // Read with false as the default, so a true proves that the setting is stored and that the build
  // did not reset it.
  EXPECT_TRUE(store_->ReadBoolean(Key(keys::ForcePreview), false)) << "kept while bypassing";
}

struct EncoderCase {
  const char* name;
  int mpegType;
  // The device's own name, by which the test tells an encoder from a multiplexer.
  const char* found;
  // Log lines that must appear. They differ because the two kinds of device are connected in
  // different ways.
  std::vector<const char*> lines;
};

class SeparateEncoder : public MpegGraphTest, public ::testing::WithParamInterface<EncoderCase> {};

// This card has no encoder inside, so a separate device must be found and its inputs fed from the
// card's special video and audio pins. The stored MPEG type decides which kind of device is looked
// for.
TEST_P(SeparateEncoder, IsFoundAndFedByThe656Pins) {
  const EncoderCase& c = GetParam();
  UseVideoDevice(k656Card, k656CardId);
  store_->WriteInteger(Key(keys::MPEGType), c.mpegType);
  BuildPreview(3);
  TTVCard_Analog& card = source_->Record();
  EXPECT_TRUE(card.HasMpegEncoder);
  EXPECT_TRUE(Logged(QStringLiteral("Inf - Capture Device with MPEG Hardware Encoder - MCE compatible.")));
  ASSERT_TRUE(card.EncoderFilter) << LogText();
  // The graph gives the filter the same name in both cases, so Name can't show which device was
  // chosen. DefaultName can.
  EXPECT_EQ(card.EncoderFilter->Name(), QStringLiteral("MPEG Encoder"));
  EXPECT_EQ(card.EncoderFilter->DefaultName(), QString::fromLatin1(c.found));
  EXPECT_TRUE(card.SpecialVideoPin->IsConnected());
  EXPECT_TRUE(card.SpecialAudioPin->IsConnected());
  for (const char* line : c.lines) EXPECT_TRUE(Logged(QString::fromLatin1(line))) << line << "\n" << LogText();
  EXPECT_TRUE(WaitFor([&] { return AudioBuffers() >= 5; }, seconds(30)));
}

// Type 0 must find the encoder and type 17 the multiplexer. The multiplexer case also expects the
// I2S line, as its sound pin is connected in a step of its own.
INSTANTIATE_TEST_SUITE_P(
    Mpeg, SeparateEncoder,
    ::testing::Values(
        EncoderCase{"Encoder", 0, "Vantora Virtual MPEG Encoder",
                    {"Inf - 656 Rendered OK", "Inf2 - Renderstream CaptureF->Mpeg2Demuxf OK."}},
        // The ATI 550 family (MSI Theater 550 PRO) takes a multiplexer and
        // connects the 656 and I2S pins to its inputs 0 and 1.
        EncoderCase{"Ati550Multiplexer", 17, "Vantora Virtual MPEG Multiplexer",
                    {"Inf - PIN -> Encoder OK", "Inf - I2S Rendered OK",
                     "Inf2 - Renderstream CaptureF->Mpeg2Demuxf OK."}}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing encoder must not end the build: it logs the error, carries on to "Rebuilding Done."
// and still shows the preview caption.
TEST_F(MpegGraphTest, WithoutAnEncoderDeviceTheGraphRunsWithWhatItHas) {
  UseVideoDevice(k656Card, k656CardId);
  // An ATI card looks for a multiplexer; with the virtual one unplugged
  // there is none.
  store_->WriteInteger(Key(keys::MPEGType), 17);
  // A real multiplexer would be found in place of the unplugged virtual one, and the case could
  // not arise.
  if (DeviceList(DeviceCategory::KsMultiplexer, false).Count() > 0) GTEST_SKIP() << "a real multiplexer is present";
  SetVirtualDeviceUnplugged(QStringLiteral("vantora:virtual/mpeg-multiplexer"), true);
  source_->CreateGraphAnalog();
  // Plugged in again right after the build and before the checks, so that the device is back for
  // later tests whatever the checks find.
  SetVirtualDeviceUnplugged(QStringLiteral("vantora:virtual/mpeg-multiplexer"), false);
  EXPECT_TRUE(Logged(QStringLiteral("Err - No MPEG ENCODER Filter found."))) << LogText();
  EXPECT_TRUE(Logged(QStringLiteral("Inf - Rebuilding Done.")));
  EXPECT_FALSE(source_->Record().EncoderFilter);
  EXPECT_EQ(host_->Caption(), QStringLiteral(" - Preview"));
}

}  // namespace
}  // namespace vantora::test
