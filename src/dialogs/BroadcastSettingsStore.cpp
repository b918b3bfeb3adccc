/*
 * Moves a source's broadcast settings between the configuration store and a broadcast_settings
 * record. Both directions build their keys from the source number and switch the store's auto
 * reload off for the whole run of values, then on again at the end. They are not mirror images:
 * loading turns codec and format names into list positions, while saving writes the names held in
 * the record and no positions.
 */
#include "dialogs/BroadcastSettingsStore.h"

#include "broadcast/WMCodecs.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "dialogs/StreamingPresets.h"

namespace vantora {
namespace {

// Frame sizes are "WWWxHHH": three digits on each side.
void SetFrameSize(encoder_params& e, const QString& text) {
  // "320x240" gives 320 from characters 0 to 2 and 240 from characters 4 to 6, skipping the "x".
  // Text that is not a number gives 0.
  e.Width = static_cast<std::uint16_t>(text.mid(0, 3).toUInt());
  e.Height = static_cast<std::uint16_t>(text.mid(4, 3).toUInt());
}

}  // namespace

broadcast_settings LoadBroadcastSettings(ConfigStore& store, int sourceNumber) {
  const auto key = [sourceNumber](keys::Key value) { return keys::BroadcastKey(sourceNumber, value); };
  broadcast_settings s;
  encoder_params& e = s.EncoderParams;
  // Auto reload is switched on at the end whatever it was before, so a caller that had it off must
  // switch it off again. An early return added in between would leave it off.
  store.SetAutoReload(false);
  s.Preset = static_cast<std::uint8_t>(store.ReadInteger(key(keys::Preset), DefaultPreset));
  s.Customize = store.ReadBoolean(key(keys::Customize), false);
  s.StreamType = static_cast<std::uint8_t>(store.ReadInteger(key(keys::StreamType), stVideoAndAudio));
  s.TVEncode = static_cast<std::uint8_t>(store.ReadInteger(key(keys::TVEncode), vfPAL));
  s.VideoFrameSize = static_cast<std::uint8_t>(store.ReadInteger(key(keys::VideoFrameSize), 2));
  s.VideoFrameSizeTXT = store.ReadString(key(keys::VideoFrameSizeTXT), QStringLiteral("320x240"));
  // Width and Height come from the size text alone; the stored VideoFrameSize position has no part
  // in them.
  SetFrameSize(e, s.VideoFrameSizeTXT);
  e.VideoBitrate = store.ReadInteger(key(keys::VideoBitrate), 404);
  e.AudioBitrate = store.ReadInteger(key(keys::AudioBitrate), 96);
  e.VideoCodecIndex = static_cast<std::uint8_t>(GetWMCodecsIndex(
      WMStreamType::Video, store.ReadString(key(keys::VideoCodecName), QString::fromLatin1(PresetVideoCodec))));
  e.AudioCodecIndex = static_cast<std::uint8_t>(GetWMCodecsIndex(
      WMStreamType::Audio, store.ReadString(key(keys::AudioCodecName), QString::fromLatin1(PresetAudioCodec))));
  // The format is looked up among those of the chosen audio codec, so AudioCodecIndex has to be
  // set before this.
  e.AudioFormatIndex = static_cast<std::uint8_t>(GetWMCodecsFormatIndex(
      WMStreamType::Audio, e.AudioCodecIndex,
      store.ReadString(key(keys::AudioCodecFormat), QStringLiteral("96 kbps, 44 kHz, stereo (A/V) CBR"))));
  e.Quality = static_cast<std::uint32_t>(store.ReadInteger(key(keys::Quality), 100));
  // PAL and NTSC fix the frame rate, and a stored rate is ignored for them. It is read just for
  // the other standards, with the PAL rate as its default.
  switch (s.TVEncode) {
    case vfPAL: e.FrameRate = PalFrameRate; break;
    case vfNTSC: e.FrameRate = NtscFrameRate; break;
    default: e.FrameRate = store.ReadFloat(key(keys::FrameRate), PalFrameRate); break;
  }
  s.BrodcastPort = store.ReadInteger(key(keys::BrodcastPort), DefaultBroadcastPort);
  s.MaxClients = static_cast<std::uint8_t>(store.ReadInteger(key(keys::MaxClients), DefaultMaxClients));
  s.SaveBrodcast = store.ReadBoolean(key(keys::SaveBrodcast), false);
  s.BroadcastFolder = store.ReadString(key(keys::BroadcastFolder), QString::fromLatin1(DefaultBroadcastFolder));
  s.DisablePreview = store.ReadBoolean(key(keys::DisablePreview), false);
  s.Title = store.ReadString(key(keys::Title), QString::fromLatin1(DefaultTitle));
  s.Author = store.ReadString(key(keys::Author), QString::fromLatin1(DefaultAuthor));
  s.Copyright = store.ReadString(key(keys::Copyright), QString());
  s.Description = store.ReadString(key(keys::Description), QString::fromLatin1(DefaultDescription));
  store.SetAutoReload(true);
  return s;
}

// LoadBroadcastSettings fills the codec and format positions but not the names, so a loaded record
// needs its three name fields filled in before it is saved here.
void SaveBroadcastSettings(ConfigStore& store, int sourceNumber, const broadcast_settings& s) {
  const auto key = [sourceNumber](keys::Key value) { return keys::BroadcastKey(sourceNumber, value); };
  const encoder_params& e = s.EncoderParams;
  store.SetAutoReload(false);
  store.WriteInteger(key(keys::Preset), s.Preset);
  store.WriteBoolean(key(keys::Customize), s.Customize);
  store.WriteInteger(key(keys::StreamType), s.StreamType);
  store.WriteInteger(key(keys::TVEncode), s.TVEncode);
  store.WriteInteger(key(keys::VideoFrameSize), s.VideoFrameSize);
  // Width and Height are not written themselves. A changed size has to be in this text too, or the
  // next load brings the old one back.
  store.WriteString(key(keys::VideoFrameSizeTXT), s.VideoFrameSizeTXT);
  store.WriteInteger(key(keys::VideoBitrate), e.VideoBitrate);
  store.WriteInteger(key(keys::AudioBitrate), e.AudioBitrate);
  store.WriteString(key(keys::VideoCodecName), s.VideoCodecName);
  store.WriteString(key(keys::AudioCodecName), s.AudioCodecName);
  store.WriteString(key(keys::AudioCodecFormat), s.AudioCodecFormat);
  // Quality is unsigned in the record but stored as an integer; loading casts it back.
  store.WriteInteger(key(keys::Quality), static_cast<int>(e.Quality));
  // Written for every standard, though loading uses it only when the standard is neither PAL nor
  // NTSC.
  store.WriteFloat(key(keys::FrameRate), e.FrameRate);
  store.WriteInteger(key(keys::BrodcastPort), s.BrodcastPort);
  store.WriteInteger(key(keys::MaxClients), s.MaxClients);
  store.WriteBoolean(key(keys::SaveBrodcast), s.SaveBrodcast);
  store.WriteString(key(keys::BroadcastFolder), s.BroadcastFolder);
  store.WriteBoolean(key(keys::DisablePreview), s.DisablePreview);
  store.WriteString(key(keys::Title), s.Title);
  // What was typed is what clients are shown, so these are stored as well.
  store.WriteString(key(keys::Author), s.Author);
  store.WriteString(key(keys::Copyright), s.Copyright);
  store.WriteString(key(keys::Description), s.Description);
  store.SetAutoReload(true);
}

}  // namespace vantora
