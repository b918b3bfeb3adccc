/*
 * Translates a source's stored broadcast values into a broadcast_settings record and back. A
 * BroadcastSettingsReading picks the default folder and decides whether an unreadable frame size
 * or custom frame rate throws or is replaced. Reading fills the codec indexes, but the writers
 * store the codec name fields, so a caller must fill in the names before passing such a record to
 * WriteStreamValues or SaveBroadcastSettings. WriteStreamValues and WriteWizardChoices cover
 * separate groups of values; SaveBroadcastSettings writes both groups and more.
 */
#include "settings/BroadcastSettingsStore.h"

#include <algorithm>

#include "broadcast/WMCodecs.h"
#include "common/BroadcastFolder.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "settings/ClientLimit.h"

namespace vantora {
namespace {

// The defaults of a source's "\BroadcastSettings" values: the preset "LAN,
// Cable Modem or xDSL (500 kbps)" on port 80 for five clients.
constexpr int kPreset = 9;
constexpr int kStreamType = stVideoAndAudio;
constexpr int kTVEncode = vfPAL;
constexpr int kVideoFrameSize = 2;
// Has to keep three digits on each side of the separator, because FrameSizePart cuts the text at
// fixed positions.
const QString kVideoFrameSizeTXT = QStringLiteral("320x240");
constexpr int kVideoBitrate = 404;
constexpr int kAudioBitrate = 96;
const QString kVideoCodecName = QStringLiteral("Windows Media Video 9");
const QString kAudioCodecName = QStringLiteral("Windows Media Audio 9.2");
// Looked up among the formats of the chosen audio codec, so it has to change together with
// kAudioCodecName; its 96 kbps also matches kAudioBitrate.
const QString kAudioCodecFormat = QStringLiteral("96 kbps, 44 kHz, stereo (A/V) CBR");
constexpr int kQuality = 100;
constexpr double kCustomFrameRate = 25.0;
constexpr int kBrodcastPort = 80;
constexpr int kMaxClients = 5;
const QString kTitle = QStringLiteral("Broadcast powered by Keldor Vantora");
const QString kAuthor = QStringLiteral("Keldor Vantora");
const QString kDescription = QStringLiteral("Keldor Vantora Broadcast");

// Characters 1 to 3 and 5 to 7 of "320x240"; 0 for what is not a number,
// unless that is refused.
quint16 FrameSizePart(const QString& text, int start, bool refuseUnreadable) {
  bool ok = false;
  const int value = text.mid(start, 3).toInt(&ok);
  // Conversion alone is not enough, as mid() returns a shorter piece near the end of the text: in
  // "320x24" the height piece "24" converts, but 6 characters are fewer than the 4 + 3 needed, so
  // it counts as unreadable.
  if (ok && text.size() >= start + 3) return static_cast<quint16>(value);
  if (refuseUnreadable)
    throw ConfigStoreError(QStringLiteral("'%1' is not a valid frame size").arg(text).toStdString());
  return 0;
}

}  // namespace

// The only one of the three readings that refuses unreadable values. It is also the default
// argument of ReadBroadcastSettings, so a call that names no reading has to expect
// ConfigStoreError.
BroadcastSettingsReading StartReading() { return {QStringLiteral("C:\\Temp"), true}; }

BroadcastSettingsReading DialogReading() { return {QStringLiteral("C:\\"), false}; }

BroadcastSettingsReading WizardReading() { return {DefaultBroadcastFolder(), false}; }

broadcast_settings ReadBroadcastSettings(const ConfigStore& store, int sourceNumber,
                                         const BroadcastSettingsReading& reading) {
  auto key = [sourceNumber](keys::Key value) { return keys::BroadcastKey(sourceNumber, value); };
  broadcast_settings s;
  encoder_params& e = s.EncoderParams;
  s.Preset = static_cast<quint8>(store.ReadInteger(key(keys::Preset), kPreset));
  s.Customize = store.ReadBoolean(key(keys::Customize), false);
  s.StreamType = static_cast<quint8>(store.ReadInteger(key(keys::StreamType), kStreamType));
  s.TVEncode = static_cast<quint8>(store.ReadInteger(key(keys::TVEncode), kTVEncode));
  s.VideoFrameSize = static_cast<quint8>(store.ReadInteger(key(keys::VideoFrameSize), kVideoFrameSize));
  s.VideoFrameSizeTXT = store.ReadString(key(keys::VideoFrameSizeTXT), kVideoFrameSizeTXT);
  // The text alone decides the size: "320x240" gives 320 from position 0 and 240 from position 4,
  // past the separator. VideoFrameSize is carried along and not checked against it.
  e.Width = FrameSizePart(s.VideoFrameSizeTXT, 0, reading.refuseUnreadable);
  e.Height = FrameSizePart(s.VideoFrameSizeTXT, 4, reading.refuseUnreadable);
  e.VideoBitrate = store.ReadInteger(key(keys::VideoBitrate), kVideoBitrate);
  e.AudioBitrate = store.ReadInteger(key(keys::AudioBitrate), kAudioBitrate);
  e.VideoCodecIndex = static_cast<quint8>(
      GetWMCodecsIndex(WMStreamType::Video, store.ReadString(key(keys::VideoCodecName), kVideoCodecName)));
  e.AudioCodecIndex = static_cast<quint8>(
      GetWMCodecsIndex(WMStreamType::Audio, store.ReadString(key(keys::AudioCodecName), kAudioCodecName)));
  // Needs AudioCodecIndex from the statement above, since a format's position is looked up for
  // that codec.
  e.AudioFormatIndex = static_cast<quint8>(GetWMCodecsFormatIndex(
      WMStreamType::Audio, e.AudioCodecIndex, store.ReadString(key(keys::AudioCodecFormat), kAudioCodecFormat)));
  e.Quality = static_cast<quint32>(store.ReadInteger(key(keys::Quality), kQuality));
  // A stored frame rate counts for vfCustom alone. With vfPAL a stored 15 is ignored and the
  // result is 25; a video format outside the three cases gives 0.
  switch (s.TVEncode) {
    case vfPAL: e.FrameRate = 25.0; break;
    case vfNTSC: e.FrameRate = 29.97; break;
    case vfCustom:
      try {
        e.FrameRate = store.ReadFloat(key(keys::FrameRate), kCustomFrameRate);
      } catch (const ConfigStoreError&) {
        // The dialog shows the default; a start refuses what it cannot read.
        if (reading.refuseUnreadable) throw;
        e.FrameRate = kCustomFrameRate;
      }
      break;
    default: e.FrameRate = 0.0; break;
  }
  s.SaveBrodcast = store.ReadBoolean(key(keys::SaveBrodcast), false);
  // Missing and negative split values both end up as 0, so a stored -5 reads as 0.
  s.SplitMinutes = std::max(0, store.ReadInteger(key(keys::SplitMinutes), 0));
  s.SplitMegabytes = std::max(0, store.ReadInteger(key(keys::SplitMegabytes), 0));
  // The reading's folder applies only while none is stored; a stored folder is the same for the
  // start, the dialog and the wizard.
  s.BroadcastFolder = store.ReadString(key(keys::BroadcastFolder), reading.defaultFolder);
  s.DisablePreview = store.ReadBoolean(key(keys::DisablePreview), false);
  s.BrodcastPort = store.ReadInteger(key(keys::BrodcastPort), kBrodcastPort);
  // The limit is worked out on the full integer and narrowed to eight bits afterwards, so a stored
  // 300 reaches ClientLimitOf as 300 and not as 44.
  s.MaxClients = static_cast<quint8>(ClientLimitOf(store.ReadInteger(key(keys::MaxClients), kMaxClients), sourceNumber));
  s.Title = store.ReadString(key(keys::Title), kTitle);
  s.Author = store.ReadString(key(keys::Author), kAuthor);
  s.Copyright = store.ReadString(key(keys::Copyright), QString());
  s.Description = store.ReadString(key(keys::Description), kDescription);
  return s;
}

broadcast_settings LoadBroadcastSettings(ConfigStore& store, int sourceNumber) {
  // One reading pass sees one state of the store.
  store.SetAutoReload(false);
  const broadcast_settings s = ReadBroadcastSettings(store, sourceNumber, DialogReading());
  // Switched on whatever it was before, so a caller that wants reloading off must switch it off
  // again after this call.
  store.SetAutoReload(true);
  return s;
}

void WriteStreamValues(ConfigStore& store, int sourceNumber, const broadcast_settings& r) {
  const auto key = [sourceNumber](keys::Key value) { return keys::BroadcastKey(sourceNumber, value); };
  // Covers the whole group of writes. The matching call at the end turns flushing on
  // unconditionally, so a caller batching further writes has to turn it off again.
  store.SetAutoFlush(false);
  store.WriteInteger(key(keys::StreamType), r.StreamType);
  store.WriteInteger(key(keys::TVEncode), r.TVEncode);
  // The list position and the text are stored side by side and nothing here ties them together. A
  // later read takes width and height from the text, so a caller must change both.
  store.WriteInteger(key(keys::VideoFrameSize), r.VideoFrameSize);
  store.WriteString(key(keys::VideoFrameSizeTXT), r.VideoFrameSizeTXT);
  store.WriteInteger(key(keys::VideoBitrate), r.EncoderParams.VideoBitrate);
  store.WriteInteger(key(keys::AudioBitrate), r.EncoderParams.AudioBitrate);
  store.WriteString(key(keys::VideoCodecName), r.VideoCodecName);
  store.WriteString(key(keys::AudioCodecName), r.AudioCodecName);
  store.WriteString(key(keys::AudioCodecFormat), r.AudioCodecFormat);
  store.WriteInteger(key(keys::Quality), static_cast<int>(r.EncoderParams.Quality));
  // Stored for every video format, though a read uses it only with vfCustom. Switching the stored
  // format to custom therefore picks up the rate last written here.
  store.WriteFloat(key(keys::FrameRate), r.EncoderParams.FrameRate);
  store.SetAutoFlush(true);
}

void WriteWizardChoices(ConfigStore& store, int sourceNumber, const broadcast_settings& s) {
  const auto key = [sourceNumber](keys::Key value) { return keys::BroadcastKey(sourceNumber, value); };
  // Stores the preset's number without its stream values; those need a separate WriteStreamValues,
  // or the stored number and the stored stream no longer belong together.
  store.WriteInteger(key(keys::Preset), s.Preset);
  store.WriteString(key(keys::Title), s.Title);
  store.WriteInteger(key(keys::BrodcastPort), s.BrodcastPort);
  store.WriteString(key(keys::BroadcastFolder), s.BroadcastFolder);
}

void SaveBroadcastSettings(ConfigStore& store, int sourceNumber, const broadcast_settings& s) {
  const auto key = [sourceNumber](keys::Key value) { return keys::BroadcastKey(sourceNumber, value); };
  const encoder_params& e = s.EncoderParams;
  // Holds off reloading, where WriteStreamValues holds off flushing; the flush setting stays as
  // the caller left it.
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
  store.WriteInteger(key(keys::Quality), static_cast<int>(e.Quality));
  store.WriteFloat(key(keys::FrameRate), e.FrameRate);
  store.WriteInteger(key(keys::BrodcastPort), s.BrodcastPort);
  // Written as the record has it; the limit is applied when the value is next read.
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
