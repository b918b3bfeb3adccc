// Capture cards as recorded from real drivers (tests/data/devices): how
// their nodes are grouped, which path their pictures take, which pins their
// capture filter offers, which categories list them and which sound devices
// are offered for them.

#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include "platform/MediaPlatform.h"
#include "platform/graph/CaptureCardSource.h"
#include "platform/graph/CaptureCards.h"
#include "platform/graph/DeviceDescriptionSource.h"
#include "platform/graph/DeviceList.h"
#include "platform/graph/Filter.h"
#include "platform/graph/RealDevices.h"
#include "platform/graph/SoundInputs.h"

namespace vantora::detail {
namespace {

DeviceDescription Fixture(const char* name) {
  QString error;
  const auto recorded = RecordedDevices::Load(QStringLiteral(VANTORA_TEST_DATA "/devices/") + QLatin1String(name), &error);
  EXPECT_TRUE(recorded) << name << ": " << error.toStdString();
  return recorded ? recorded->Describe() : DeviceDescription{};
}

bool DecodesAll(std::uint32_t) { return true; }
bool DecodesNothing(std::uint32_t fourcc) { return !FrameworkFormatOf(fourcc).compressed; }

QByteArray PathOf(const std::optional<V4l2NodeDescription>& node) { return node ? node->path : QByteArray(); }

struct CardCase {
  const char* fixture;
  bool decoders;  // the framework decodes every compressed format, or none
  QString name;
  CardPath path;
  QByteArray mpegNode, pictureNode, controlNode;
  const char* pictureFormat;
  std::vector<QByteArray> otherNodes;
  std::vector<std::pair<int, int>> sound;  // ALSA card, device
  const char* remark;                      // part of the LIVE preview note or the refusal; "" for none
  std::vector<QString> pins;               // of an encoder card's capture filter over real devices
};

DecoderCheck Decoders(const CardCase& c) { return c.decoders ? DecoderCheck(&DecodesAll) : DecoderCheck(&DecodesNothing); }

// An encoder card's capture filter over real devices: its stream, and the
// pictures and sound beside it. No node is opened until a pin is connected.
void ExpectEncoderPins(const CaptureCard& card, const std::vector<QString>& expected) {
  InitMediaPlatform();
  const FilterPtr filter = MakeCaptureCardSource(card, true);
  ASSERT_TRUE(filter);
  std::vector<QString> pins;
  for (const PinPtr& pin : filter->Pins()) {
    pins.push_back(pin->Name());
    EXPECT_EQ(pin->Direction(), PinDirection::Output);
    if (pin->Name() == QLatin1String("MPEG Out")) {
      EXPECT_EQ(pin->Category(), pin_category::Capture);
      EXPECT_EQ(pin->Major(), MajorType::Stream);
    } else if (pin->Name() == QLatin1String("Preview")) {
      EXPECT_EQ(pin->Category(), pin_category::Preview);
      EXPECT_EQ(pin->Major(), MajorType::Video);
    } else {
      EXPECT_EQ(pin->Major(), MajorType::Audio);
    }
  }
  EXPECT_EQ(pins, expected);
}

class CardTable : public ::testing::TestWithParam<CardCase> {};

TEST_P(CardTable, GroupsNodesAndChoosesThePath) {
  const CardCase& c = GetParam();
  const std::vector<CaptureCard> cards = GroupCaptureCards(Fixture(c.fixture), Decoders(c));
  ASSERT_EQ(cards.size(), 1u);
  const CaptureCard& card = cards.front();
  EXPECT_EQ(card.name, c.name);
  EXPECT_EQ(card.path, c.path);
  EXPECT_EQ(PathOf(card.mpegNode), c.mpegNode);
  EXPECT_EQ(PathOf(card.pictureNode), c.pictureNode);
  EXPECT_EQ(PathOf(card.controlNode), c.controlNode);
  EXPECT_EQ(card.pictureFormat ? FourccText(card.pictureFormat) : QString(), QLatin1String(c.pictureFormat));
  EXPECT_EQ(card.otherNodes, c.otherNodes);
  std::vector<std::pair<int, int>> sound;
  for (const CardSound& s : card.sound) sound.emplace_back(s.card, s.device);
  EXPECT_EQ(sound, c.sound);
  const QString remark = card.path == CardPath::Refused ? card.refusal : card.livePreviewNote;
  if (*c.remark) EXPECT_TRUE(remark.contains(QLatin1String(c.remark))) << remark.toStdString();
  else EXPECT_TRUE(remark.isEmpty()) << remark.toStdString();
  EXPECT_EQ(card.path == CardPath::Refused, !card.refusal.isEmpty());
  if (card.path == CardPath::MpegEncoder) ExpectEncoderPins(card, c.pins);
}

const std::vector<QByteArray> kPcmVbiRadio{"/dev/video24", "/dev/vbi0", "/dev/radio0"};

INSTANTIATE_TEST_SUITE_P(
    RecordedDrivers, CardTable,
    ::testing::Values(
        // HM12 is the only format of ivtv's picture node, and no framework reads it.
        CardCase{"ivtv-pvr150.json", true, "Hauppauge WinTV PVR-150", CardPath::MpegEncoder, "/dev/video0", "",
                 "/dev/video0", "", kPcmVbiRadio, {{1, 0}}, "/dev/video32 delivers only HM12",
                 {"MPEG Out", "Audio Out"}},
        CardCase{"cx18-hvr1600.json", true, "Hauppauge HVR-1600", CardPath::MpegEncoder, "/dev/video0",
                 "/dev/video32", "/dev/video0", "UYVY", kPcmVbiRadio, {{1, 0}}, "",
                 {"MPEG Out", "Preview", "Audio Out"}},
        // Pictures, sound and encoder on three functions of one PCI device.
        CardCase{"cx88-blackbird-hvr1300.json", true, "Hauppauge WinTV-HVR1300 DVB-T/Hybrid MPEG Encoder",
                 CardPath::MpegEncoder, "/dev/video1", "/dev/video0", "/dev/video1", "YUYV", {"/dev/vbi0"}, {{1, 0}},
                 "", {"MPEG Out", "Preview", "Audio Out"}},
        CardCase{"pvrusb2.json", true, "WinTV PVR USB2 (Model 29xxx)", CardPath::MpegEncoder, "/dev/video0", "",
                 "/dev/video0", "", {"/dev/radio0"}, {}, "no uncompressed picture node", {"MPEG Out"}},
        CardCase{"saa7134-md8800.json", true, "Medion Md8800 Quadro", CardPath::Raw, "", "/dev/video0", "/dev/video0",
                 "YUYV", {"/dev/vbi0", "/dev/radio0"}, {{1, 0}}, "", {}},
        CardCase{"uvc-mjpeg-yuyv.json", true, "UVC Camera (046d:0825)", CardPath::Raw, "", "/dev/video0",
                 "/dev/video0", "YUYV", {"/dev/video1"}, {{2, 0}}, "", {}},
        CardCase{"uvc-mjpeg-yuyv.json", false, "UVC Camera (046d:0825)", CardPath::Raw, "", "/dev/video0",
                 "/dev/video0", "YUYV", {"/dev/video1"}, {{2, 0}}, "", {}},
        CardCase{"uvc-h264.json", true, "HD USB Camera: HD USB Camera", CardPath::Decoded, "", "/dev/video2",
                 "/dev/video2", "H264", {"/dev/video3"}, {}, "", {}},
        CardCase{"uvc-h264.json", false, "HD USB Camera: HD USB Camera", CardPath::Refused, "", "",
                 "/dev/video2", "", {"/dev/video3"}, {},
                 "\"HD USB Camera: HD USB Camera\" delivers only H.264 pictures, and no decoder", {}}),
    [](const auto& info) {
      std::string name = info.param.fixture;
      name = name.substr(0, name.find('.')) + (info.param.decoders ? "" : "_NoDecoders");
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(CaptureCards, TheCardsOwnSoundIsOfferedBeforeTheMachinesOther) {
  DeviceDescription machine = Fixture("cx18-hvr1600.json");
  const DeviceDescription camera = Fixture("uvc-mjpeg-yuyv.json");
  machine.videoNodes.insert(machine.videoNodes.end(), camera.videoNodes.begin(), camera.videoNodes.end());
  machine.soundCards.insert(machine.soundCards.end(), camera.soundCards.begin(), camera.soundCards.end());
  std::vector<QString> offered;
  for (const CardSound& s : OfferedSoundCaptures(machine, &DecodesAll)) offered.push_back(s.name);
  EXPECT_EQ(offered, (std::vector<QString>{"CX23418 PCM", "USB Audio", "ALC887-VD Analog"}));
}

TEST(CaptureCards, SoundWithoutABusIsMatchedByTheCardsName) {
  DeviceDescription d = Fixture("ivtv-pvr150.json");
  d.soundCards.front().busInfo.clear();
  const std::vector<CaptureCard> cards = GroupCaptureCards(d, &DecodesAll);
  ASSERT_EQ(cards.size(), 1u);
  ASSERT_EQ(cards.front().sound.size(), 1u);
  EXPECT_EQ(cards.front().sound.front().name, QStringLiteral("CX2341[56] PCM"));
}

// The device lists read the current description: an encoder card is a video
// capture device and a hardware encoder, under the ID of its bus.
TEST(CaptureCards, DeviceListsReadTheRecordedMachine) {
  InitMediaPlatform();
  DeviceDescription machine = Fixture("ivtv-pvr150.json");
  const DeviceDescription camera = Fixture("uvc-h264.json");
  machine.videoNodes.insert(machine.videoNodes.end(), camera.videoNodes.begin(), camera.videoNodes.end());
  UseDeviceDescriptions(std::make_shared<RecordedDevices>(machine));
  const DeviceList video(DeviceCategory::VideoInput, false);
  const DeviceList encoders(DeviceCategory::KsEncoder, false);
  const DeviceList sound(DeviceCategory::KsAudio, false);
  UseDeviceDescriptions(nullptr);
  ASSERT_EQ(video.Count(), 2);
  EXPECT_EQ(video.FriendlyName(0), QStringLiteral("Hauppauge WinTV PVR-150"));
  EXPECT_EQ(video.DisplayName(0), QStringLiteral("v4l2:PCI:0000:03:00.0"));
  EXPECT_TRUE(video.Note(0).startsWith(QLatin1String("LIVE preview is not available")));
  EXPECT_EQ(video.FriendlyName(1), QStringLiteral("HD USB Camera: HD USB Camera"));
  // This machine's framework decodes H.264, so the camera is not refused.
  EXPECT_TRUE(FrameworkDecodes(V4L2_PIX_FMT_H264));
  EXPECT_TRUE(video.Refusal(1).isEmpty());
  ASSERT_EQ(encoders.Count(), 1);
  EXPECT_EQ(encoders.DisplayName(0), video.DisplayName(0));
  ASSERT_EQ(sound.Count(), 1);
  EXPECT_EQ(sound.DisplayName(0), QStringLiteral("alsa:hw:1,0"));
  // A recording has no stream of the encoder's to play: its card binds no pins.
  const FilterPtr recorded = video.BindFilter(0);
  ASSERT_TRUE(recorded);
  EXPECT_TRUE(recorded->Pins().empty());
}

// "Tuner In" and the "Line In" inputs of cards that switch their sound in
// their mixer: the tuner first, then the lines in mixer order.
TEST(CaptureCards, SoundInputsMapToTheCardsMixerControls) {
  const struct {
    const char* fixture;
    int soundCard;
    std::vector<QString> expected;  // "T:" tuner or "L:" line, control, index, item
  } cases[] = {
      {"saa7134-md8800.json", 0, {"T:Video/0", "L:Line/1", "L:Line/2"}},
      // A sound card's source choice: only its line item is an input of a TV card.
      {"cx18-hvr1600.json", 0, {"L:Input Source/0=Line"}},
      {"cx18-hvr1600.json", 1, {}},
  };
  for (const auto& c : cases) {
    std::vector<QString> got;
    for (const SoundInputRoute& r : SoundInputRoutes(Fixture(c.fixture).soundCards.at(c.soundCard)))
      got.push_back(QStringLiteral("%1:%2/%3").arg(QLatin1String(r.tuner ? "T" : "L"), r.control).arg(r.index) +
                    (r.item.isEmpty() ? QString() : QLatin1Char('=') + r.item));
    EXPECT_EQ(got, c.expected) << c.fixture << " card " << c.soundCard;
  }
}

TEST(CaptureCards, AnUnreadableRecordingListsNoDevices) {
  QString error;
  EXPECT_FALSE(RecordedDevices::Load(QStringLiteral(VANTORA_TEST_DATA "/devices/missing.json"), &error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace vantora::detail
