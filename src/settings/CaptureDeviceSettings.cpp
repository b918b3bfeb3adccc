/*
 * Moves a capture source's device values between the store and a CaptureDeviceSettings record,
 * using tables that pair a key with a member pointer. Reading starts from a default record and
 * offers each table field's present value as the fallback, so missing values keep their defaults.
 * Writing touches only the keys the caller names. The device name, image levels and country stay
 * outside the tables because each has its own rule for when it is written. A device correction has
 * one function for the record and one for the store.
 */
#include "settings/CaptureDeviceSettings.h"

#include <algorithm>
#include <limits>

#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "settings/GraphDisplay.h"

namespace vantora {
namespace {

using Device = CaptureDeviceSettings;

// Each stored value once, with the field that holds it: reading and writing
// walk the same tables.
template <typename T>
struct Field {
  keys::Key key;
  // A pointer to member belongs to no particular record, so one constant table serves whichever
  // record s.*f.member is applied to.
  T Device::*member;
};

// A row added here is both read and writable, with the member's initializer as its default.
// deviceName is left out because a blank name must not be written.
constexpr Field<QString> kTextFields[] = {
    {keys::VideoCaptureDeviceName, &Device::videoDeviceName},
    {keys::VideoCaptureDeviceID, &Device::videoDeviceId},
    {keys::AudioCaptureName, &Device::audioCaptureName},
    {keys::ResolutionS, &Device::resolutionS},
    {keys::VideoDecoder, &Device::videoDecoder},
    {keys::AudioDecoder, &Device::audioDecoder},
};

// The element type ties a row to ReadInteger and WriteInteger; a bool member would not compile in
// this table.
constexpr Field<int> kIntFields[] = {
    {keys::AudioCapture, &Device::audioCapture},
    {keys::StreamRendering, &Device::streamRendering},
    {keys::TVCardType, &Device::tvCardType},
    {keys::PlaybackSoundInput, &Device::playbackSoundInput},
    {keys::CrossbarComposite, &Device::crossbarComposite},
    {keys::CrossbarSvideo, &Device::crossbarSvideo},
    {keys::Resolution, &Device::resolution},
    {keys::VideoInput, &Device::videoInput},
    {keys::ChannelSoundInput, &Device::channelSoundInput},
    {keys::VideoStandard, &Device::videoStandard},
    {keys::ChannelNo, &Device::channelNo},
    {keys::TVInput, &Device::tvInput},
    {keys::MPEGType, &Device::mpegType},
    {keys::MpegEncoder, &Device::mpegEncoder},
    {keys::MpegTVStandard, &Device::mpegTVStandard},
};

constexpr Field<bool> kBoolFields[] = {
    {keys::IsConfigured, &Device::configured},
    {keys::RenderAudio, &Device::renderAudio},
    {keys::StreamRenderAudio, &Device::streamRenderAudio},
    {keys::AudioPinRendering, &Device::audioPinRendering},
    {keys::AudioClock, &Device::audioClock},
    {keys::RecAudioClock, &Device::recAudioClock},
    {keys::RenderAudioClock, &Device::renderAudioClock},
    {keys::DirectXSound, &Device::directXSound},
    {keys::VMR, &Device::vmr},
    {keys::Overlay, &Device::overlay},
    {keys::ReInitSound, &Device::reInitSound},
    {keys::MsiDriverBug, &Device::msiDriverBug},
    {keys::PutChannelScan, &Device::putChannelScan},
    {keys::MpegDisabled, &Device::mpegDisabled},
    {keys::ForcePreview, &Device::forcePreview},
    {keys::ForceTVStandard, &Device::forceTVStandard},
};

// The order must match ImageLevel, because entry i belongs to imageLevels[i]: Hue is at 3 in both.
constexpr std::array<keys::Key, 5> kImageLevelKeys{keys::Brightness, keys::Contrast, keys::Saturation, keys::Hue,
                                                   keys::Sharpness};

// No slider position is this low, so it tells a missing value apart.
constexpr int kNotStored = std::numeric_limits<int>::min();

}  // namespace

CaptureDeviceSettings ReadCaptureDeviceSettings(const ConfigStore& store, int sourceNumber) {
  const QString key = keys::SourceKey(sourceNumber);
  CaptureDeviceSettings s;
  for (const auto& f : kTextFields) s.*f.member = store.ReadString(key + f.key, s.*f.member);
  s.deviceName = store.ReadString(key + keys::DeviceName, s.deviceName);
  for (const auto& f : kIntFields) s.*f.member = store.ReadInteger(key + f.key, s.*f.member);
  for (const auto& f : kBoolFields) s.*f.member = store.ReadBoolean(key + f.key, s.*f.member);
  for (std::size_t i = 0; i < kImageLevelKeys.size(); ++i) {
    // The levels have no default to fall back on, so a marker value stands for a missing one. A
    // stored 0 is a real position and is kept, while the marker leaves the optional empty.
    const int level = store.ReadInteger(key + kImageLevelKeys[i], kNotStored);
    if (level != kNotStored) s.imageLevels[i] = level;
  }
  // Program-wide values, read without the source's key in front.
  s.country = ReadCountry(store);
  s.virtualDevices = store.ReadBoolean(QString(keys::VirtualDevices), s.virtualDevices);
  s.displaySettings = ReadGraphsShown(store);
  return s;
}

void WriteCaptureDeviceValues(ConfigStore& store, int sourceNumber, const CaptureDeviceSettings& s,
                              const std::vector<keys::Key>& which) {
  const QString key = keys::SourceKey(sourceNumber);
  // Keys that neither a table nor a special case below covers, such as VirtualDevices, are passed
  // over without an error.
  const auto named = [&](keys::Key k) { return std::find(which.begin(), which.end(), k) != which.end(); };
  for (const auto& f : kTextFields)
    if (named(f.key)) store.WriteString(key + f.key, s.*f.member);
  // A blank name leaves an earlier stored name in place instead of clearing it.
  if (named(keys::DeviceName) && !s.deviceName.trimmed().isEmpty()) store.WriteString(key + keys::DeviceName, s.deviceName);
  for (const auto& f : kIntFields)
    if (named(f.key)) store.WriteInteger(key + f.key, s.*f.member);
  for (const auto& f : kBoolFields)
    if (named(f.key)) store.WriteBoolean(key + f.key, s.*f.member);
  for (std::size_t i = 0; i < kImageLevelKeys.size(); ++i)
    if (named(kImageLevelKeys[i]) && s.imageLevels[i]) store.WriteInteger(key + kImageLevelKeys[i], *s.imageLevels[i]);
  // There is one country for the whole program, so writing it for one source changes it for the
  // others too.
  if (named(keys::Country) && s.country.Stored()) WriteCountry(store, s.country.stored);
}

QString CaptureDeviceSettings::ShownDeviceName(int sourceNumber) const {
  // Trimming only tests for blankness, and a real name is returned with its blanks. For source 2,
  // a name of three spaces gives "Capture Device 2".
  return deviceName.trimmed().isEmpty() ? QStringLiteral("Capture Device ") + QString::number(sourceNumber) : deviceName;
}

void WriteLivePreview(ConfigStore& store, int sourceNumber, bool on) {
  store.WriteBoolean(keys::SourceKey(sourceNumber) + keys::ForcePreview, on);
}

void ApplyDeviceCorrection(CaptureDeviceSettings& settings, DeviceCorrection correction) {
  // Changes the record alone; the store keeps the old value until WriteDeviceCorrection gets the
  // same correction.
  switch (correction) {
    case DeviceCorrection::LivePreviewOff: settings.forcePreview = false; break;
    case DeviceCorrection::AudioCaptureFirst: settings.audioCapture = 0; break;
    case DeviceCorrection::StreamRenderingFirst: settings.streamRendering = 0; break;
    case DeviceCorrection::MpegEncoderFirst: settings.mpegEncoder = 0; break;
  }
}

void WriteDeviceCorrection(ConfigStore& store, int sourceNumber, DeviceCorrection correction) {
  const QString key = keys::SourceKey(sourceNumber);
  // Must reset the same value as ApplyDeviceCorrection in each case, or the next read brings back
  // what the record had corrected, such as an index of -1 instead of 0.
  switch (correction) {
    case DeviceCorrection::LivePreviewOff: store.WriteBoolean(key + keys::ForcePreview, false); break;
    case DeviceCorrection::AudioCaptureFirst: store.WriteInteger(key + keys::AudioCapture, 0); break;
    case DeviceCorrection::StreamRenderingFirst: store.WriteInteger(key + keys::StreamRendering, 0); break;
    case DeviceCorrection::MpegEncoderFirst: store.WriteInteger(key + keys::MpegEncoder, 0); break;
  }
}

}  // namespace vantora
