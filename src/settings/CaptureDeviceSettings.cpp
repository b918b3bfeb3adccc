#include "settings/CaptureDeviceSettings.h"

#include <limits>

#include "config/ConfigStore.h"
#include "config/Keys.h"

namespace vantora {
namespace {

constexpr std::array<keys::Key, 5> kImageLevelKeys{keys::Brightness, keys::Contrast, keys::Saturation, keys::Hue,
                                                   keys::Sharpness};

// No slider position is this low, so it tells a missing value apart.
constexpr int kNotStored = std::numeric_limits<int>::min();

}  // namespace

CaptureDeviceSettings ReadCaptureDeviceSettings(const ConfigStore& store, int sourceNumber) {
  const QString key = keys::SourceKey(sourceNumber);
  CaptureDeviceSettings s;
  auto readInt = [&](keys::Key value, int& field) { field = store.ReadInteger(key + value, field); };
  auto readBool = [&](keys::Key value, bool& field) { field = store.ReadBoolean(key + value, field); };
  auto readText = [&](keys::Key value, QString& field) { field = store.ReadString(key + value, field); };
  readText(keys::VideoCaptureDeviceName, s.videoDeviceName);
  readText(keys::VideoCaptureDeviceID, s.videoDeviceId);
  readInt(keys::AudioCapture, s.audioCapture);
  readText(keys::AudioCaptureName, s.audioCaptureName);
  readInt(keys::StreamRendering, s.streamRendering);
  readText(keys::DeviceName, s.deviceName);
  readBool(keys::RenderAudio, s.renderAudio);
  readBool(keys::StreamRenderAudio, s.streamRenderAudio);
  readBool(keys::AudioPinRendering, s.audioPinRendering);
  readBool(keys::AudioClock, s.audioClock);
  readBool(keys::RenderAudioClock, s.renderAudioClock);
  readBool(keys::ReInitSound, s.reInitSound);
  readBool(keys::MsiDriverBug, s.msiDriverBug);
  readInt(keys::CrossbarComposite, s.crossbarComposite);
  readInt(keys::CrossbarSvideo, s.crossbarSvideo);
  readText(keys::ResolutionS, s.resolutionS);
  readInt(keys::Resolution, s.resolution);
  for (std::size_t i = 0; i < kImageLevelKeys.size(); ++i) {
    const int level = store.ReadInteger(key + kImageLevelKeys[i], kNotStored);
    if (level != kNotStored) s.imageLevels[i] = level;
  }
  readInt(keys::VideoInput, s.videoInput);
  readInt(keys::ChannelSoundInput, s.channelSoundInput);
  readInt(keys::VideoStandard, s.videoStandard);
  readBool(keys::PutChannelScan, s.putChannelScan);
  readInt(keys::ChannelNo, s.channelNo);
  readInt(keys::TVInput, s.tvInput);
  readBool(keys::MpegDisabled, s.mpegDisabled);
  readInt(keys::MPEGType, s.mpegType);
  readInt(keys::MpegEncoder, s.mpegEncoder);
  readBool(keys::ForcePreview, s.forcePreview);
  readBool(keys::ForceTVStandard, s.forceTVStandard);
  readInt(keys::MpegTVStandard, s.mpegTVStandard);
  readText(keys::VideoDecoder, s.videoDecoder);
  readText(keys::AudioDecoder, s.audioDecoder);
  s.country = ReadCountry(store);
  s.virtualDevices = store.ReadBoolean(QString(keys::VirtualDevices), s.virtualDevices);
  s.displaySettings = store.ReadBoolean(QString(keys::DisplaySettings), s.displaySettings);
  return s;
}

void WriteLivePreview(ConfigStore& store, int sourceNumber, bool on) {
  store.WriteBoolean(keys::SourceKey(sourceNumber) + keys::ForcePreview, on);
}

void ApplyDeviceCorrection(CaptureDeviceSettings& settings, DeviceCorrection correction) {
  switch (correction) {
    case DeviceCorrection::LivePreviewOff: settings.forcePreview = false; break;
    case DeviceCorrection::AudioCaptureFirst: settings.audioCapture = 0; break;
    case DeviceCorrection::StreamRenderingFirst: settings.streamRendering = 0; break;
    case DeviceCorrection::MpegEncoderFirst: settings.mpegEncoder = 0; break;
  }
}

void WriteDeviceCorrection(ConfigStore& store, int sourceNumber, DeviceCorrection correction) {
  const QString key = keys::SourceKey(sourceNumber);
  switch (correction) {
    case DeviceCorrection::LivePreviewOff: store.WriteBoolean(key + keys::ForcePreview, false); break;
    case DeviceCorrection::AudioCaptureFirst: store.WriteInteger(key + keys::AudioCapture, 0); break;
    case DeviceCorrection::StreamRenderingFirst: store.WriteInteger(key + keys::StreamRendering, 0); break;
    case DeviceCorrection::MpegEncoderFirst: store.WriteInteger(key + keys::MpegEncoder, 0); break;
  }
}

}  // namespace vantora
