// The virtual camera and the virtual sound sources.

#include <QTime>

#include "platform/graph/LiveSource.h"
#include "platform/graph/PictureFormat.h"
#include "platform/virtual/VirtualDevices.h"

namespace vantora::detail {
namespace {

// The three zeros fill the places where the camera's video type carries its picture values, so
// that 2 channels and 48000 samples per second land in the sound fields.
const MediaType kStereo{MajorType::Audio, MediaSubtype::RawAudio, 0, 0, 0, 2, 48000};

class TestCamera : public LiveSource {
 public:
  TestCamera() : LiveSource(QStringLiteral("Vantora Test Camera")) {}

 protected:
  void Build() override {
    // The callback reads the clock on each call and returns two lines of text, such as the
    // camera's name and "14:03:27.512". It captures nothing, so it does not depend on this
    // object's lifetime.
    const PictureSource picture = AddPictureSource(640, 480, [] {
      return QStringList{QStringLiteral("Vantora Test Camera"), QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))};
    });
    // The tee pointer is copied into the callback because `picture` is gone once Build returns.
    // The tap is made on the pin's own branch, so the pin draws from the tee beside other
    // consumers.
    PinPtr capture = AddBranchPin(QStringLiteral("Capture"), PinDirection::Output, pin_category::Capture,
                                  MediaType{MajorType::Video, MediaSubtype::RawVideo, 640, 480, 400000},
                                  [tee = picture.tee](PinBranch& b) { return StaticPad(b.Tap(tee), "src"); });
    // The size 640 by 480 is stated to the picture source, the pin's media type and this format
    // control. The three must be changed together.
    capture->AddInterface(std::make_shared<PictureFormat>(picture.caps, 640, 480, VirtualPictureRules()));
    GstElement* tone = nullptr;
    GstElement* sound = AddToneSource(440.0, &tone);
    AddBranchPin(QStringLiteral("Audio"), PinDirection::Output, pin_category::Capture, kStereo,
                 [sound](PinBranch& b) { return StaticPad(b.Tap(sound), "src"); });
  }
};

// A sound source with one capture pin: a sound-card input or a card's audio device.
class ToneSource : public LiveSource {
 public:
  // The frequency has to be stored because Build is an override that needs it after construction,
  // when the constructor's arguments are gone.
  ToneSource(QString name, double frequency) : LiveSource(std::move(name)), frequency_(frequency) {}

 protected:
  void Build() override {
    GstElement* tone = nullptr;
    GstElement* sound = AddToneSource(frequency_, &tone);
    AddBranchPin(QStringLiteral("Capture"), PinDirection::Output, pin_category::Capture, kStereo,
                 [sound](PinBranch& b) { return StaticPad(b.Tap(sound), "src"); });
  }

 private:
  double frequency_;
};

}  // namespace

FilterPtr MakeTestCamera() { return MakeFilter<TestCamera>(); }
FilterPtr MakeTestTone() { return MakeFilter<ToneSource>(QStringLiteral("Vantora Test Tone"), 440.0); }
FilterPtr MakeVirtualTvAudio() { return MakeFilter<ToneSource>(QStringLiteral("Vantora Virtual TV Audio"), 330.0); }

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Each row's name repeats the string that the row's maker gives its filter; change both
// together. A new virtual device needs a maker and a row here.
const std::vector<VirtualDevice>& VirtualDeviceTable() {
  static const std::vector<VirtualDevice> table{
      {DeviceCategory::VideoInput, QStringLiteral("Vantora Test Camera"), QStringLiteral("vantora:virtual/test-camera"),
       &MakeTestCamera},
      {DeviceCategory::VideoInput, QStringLiteral("Vantora Virtual TV Card"), QStringLiteral("vantora:virtual/tv-card"),
       &MakeVirtualTvCard},
      {DeviceCategory::VideoInput, QStringLiteral("Vantora Virtual MPEG Encoder Card"),
       QStringLiteral("vantora:virtual/mpeg-encoder-card"), &MakeVirtualMpegCard},
      {DeviceCategory::VideoInput, QStringLiteral("Vantora Virtual 656 Card"), QStringLiteral("vantora:virtual/656-card"),
       &MakeVirtual656Card},
      {DeviceCategory::AudioInput, QStringLiteral("Vantora Test Tone"), QStringLiteral("vantora:virtual/test-tone"),
       &MakeTestTone},
      {DeviceCategory::KsAudio, QStringLiteral("Vantora Virtual TV Audio"), QStringLiteral("vantora:virtual/tv-audio"),
       &MakeVirtualTvAudio},
      {DeviceCategory::KsEncoder, QStringLiteral("Vantora Virtual MPEG Encoder"),
       QStringLiteral("vantora:virtual/mpeg-encoder"), &MakeVirtualMpegEncoder},
      {DeviceCategory::KsMultiplexer, QStringLiteral("Vantora Virtual MPEG Multiplexer"),
       QStringLiteral("vantora:virtual/mpeg-multiplexer"), &MakeVirtualMpegMultiplexer},
  };
  return table;
}

}  // namespace vantora::detail
