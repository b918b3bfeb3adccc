/*
 * Moves one source's broadcast settings between the configuration store and a broadcast_settings
 * record. Loading hands the work to the shared settings reader, while saving writes the record
 * value by value. Both switch the store's automatic reload off first and on again at the end, so
 * the store comes back to the caller with reload on.
 */
#include "presets/BroadcastSettingsStore.h"

#include "broadcast/BroadcastPipeline.h"
#include "broadcast/WMCodecs.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "presets/StreamingPresets.h"

namespace vantora {
broadcast_settings LoadBroadcastSettings(ConfigStore& store, int sourceNumber) {
  // One reading pass sees one state of the store.
  store.SetAutoReload(false);
  // Kept in a local instead of being returned directly, so that reload can be switched on again
  // after the reading has ended.
  const broadcast_settings s = ReadBroadcastSettings(store, keys::SourceKey(sourceNumber), DialogReading());
  store.SetAutoReload(true);
  return s;
}

void SaveBroadcastSettings(ConfigStore& store, int sourceNumber, const broadcast_settings& s) {
  // Binds the source number once, so each write below names only its value and none can land in
  // another source's settings.
  const auto key = [sourceNumber](keys::Key value) { return keys::BroadcastKey(sourceNumber, value); };
  const encoder_params& e = s.EncoderParams;
  store.SetAutoReload(false);
  store.WriteInteger(key(keys::Preset), s.Preset);
  store.WriteBoolean(key(keys::Customize), s.Customize);
  store.WriteInteger(key(keys::StreamType), s.StreamType);
  store.WriteInteger(key(keys::TVEncode), s.TVEncode);
  store.WriteInteger(key(keys::VideoFrameSize), s.VideoFrameSize);
  store.WriteString(key(keys::VideoFrameSizeTXT), s.VideoFrameSizeTXT);
  store.WriteInteger(key(keys::VideoBitrate), e.VideoBitrate);
  store.WriteInteger(key(keys::AudioBitrate), e.AudioBitrate);
  store.WriteString(key(keys::VideoCodecName), s.VideoCodecName);
  store.WriteString(key(keys::AudioCodecName), s.AudioCodecName);
  store.WriteString(key(keys::AudioCodecFormat), s.AudioCodecFormat);
  // The record holds Quality unsigned, the store takes an int. Bit rates, quality and frame rate
  // come from the nested EncoderParams, the rest from the record itself.
  store.WriteInteger(key(keys::Quality), static_cast<int>(e.Quality));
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
  // Ours, after the values every reader of a stored configuration expects in order.
  store.WriteInteger(key(keys::SplitMinutes), s.SplitMinutes);
  store.WriteInteger(key(keys::SplitMegabytes), s.SplitMegabytes);
  store.SetAutoReload(true);
}

}  // namespace vantora
