/*
 * Answers questions about codecs and formats from constant tables, where a codec or format index
 * is simply a row number. WMCreateProfileManager checks that the encoders behind the tables can be
 * found; the lookups read only the tables and give the same answers whether or not it ran. The
 * getters reject an index out of range and leave their output untouched, while FindAudioFormat and
 * EncoderElementOf fall back to row 0.
 */
#include "platform/wm/CodecInfo.h"

#include <gst/gst.h>

#include <array>

#include "platform/GstHandles.h"
#include "platform/MediaPlatform.h"
#include "platform/wm/CodecElements.h"
#include "platform/wm/WmvEncoder.h"

namespace vantora {
namespace {

struct VideoCodec {
  const char* name;
  const char* element;
};
// Both rows name the same element, so the row number alone tells the versions apart: the encoder
// chain sets wmv-version 1 for index 1 and 2 otherwise. Swapping the rows would make each name
// encode as the other.
constexpr std::array<VideoCodec, 2> kVideoCodecs{{
    {"Windows Media Video 8", "vantorawmvenc"},
    {"Windows Media Video 7", "vantorawmvenc"},
}};

struct AudioCodec {
  const char* name;
  const char* element;
  std::uint16_t formatTag;
};
// The row number travels in a media type as codecIndex and comes back through EncoderElementOf, so
// moving a row changes what an existing index encodes.
constexpr std::array<AudioCodec, 2> kAudioCodecs{{
    {"Windows Media Audio Standard", "avenc_wmav2", 0x0161},
    {"Windows Media Audio Version 1", "avenc_wmav1", 0x0160},
}};

// The av flag changes only the description. Rows 6 and 7, both 48 kbit/s at 44100 Hz stereo, give
// media types that differ in formatIndex alone.
struct AudioFormat {
  int kbps;
  int sampleRate;
  int channels;
  bool av;  // the "(A/V)" variant meant for streams with video
};
// libavcodec's WMA encoders refuse less than 24 kbit/s, so the list starts
// there; a description this platform lacks falls back to the first entry.
constexpr std::array<AudioFormat, 24> kAudioFormats{{
    {24, 16000, 1, false},  {24, 22050, 1, false},  {32, 22050, 1, false},  {32, 22050, 2, false},
    {32, 44100, 2, false},  {48, 32000, 2, false},  {48, 44100, 2, false},  {48, 44100, 2, true},
    {64, 44100, 2, false},  {64, 44100, 2, true},   {64, 48000, 2, false},  {80, 44100, 2, false},
    {96, 44100, 2, false},  {96, 44100, 2, true},   {96, 48000, 2, false},  {128, 44100, 2, false},
    {128, 44100, 2, true},  {128, 48000, 2, false}, {160, 44100, 2, false}, {160, 48000, 2, false},
    {192, 44100, 2, false}, {192, 48000, 2, false}, {256, 44100, 2, false}, {320, 44100, 2, false},
}};

// Integer division drops the fraction, so 44100 reads as 44 and 22050 as 22.
int KHz(int sampleRate) { return sampleRate / 1000; }

// The text doubles as a search key for FindAudioFormat, so a change of wording breaks matches with
// descriptions kept elsewhere. Row 7 gives "48 kbps, 44 kHz, stereo (A/V) CBR". No two rows may
// give the same text, or the later one could not be found.
QString Describe(const AudioFormat& f) {
  return QStringLiteral("%1 kbps, %2 kHz, %3%4 CBR")
      .arg(f.kbps)
      .arg(KHz(f.sampleRate))
      .arg(f.channels == 1 ? QStringLiteral("mono") : QStringLiteral("stereo"))
      .arg(f.av ? QStringLiteral(" (A/V)") : QString());
}

// The lookup returns a reference the caller owns, or null; Adopt takes it over and releases it
// once the test is done. No element is created.
bool ElementExists(const char* name) {
  return static_cast<bool>(gst::ObjectRef<GstElementFactory>::Adopt(gst_element_factory_find(name)));
}

int CountOf(WMStreamType type) {
  return type == WMStreamType::Video ? static_cast<int>(kVideoCodecs.size()) : static_cast<int>(kAudioCodecs.size());
}

// The table accesses below have no bounds check of their own and rely on this one, which also
// refuses negative indexes.
bool ValidCodec(WMStreamType type, int codec) { return codec >= 0 && codec < CountOf(type); }

int FormatCountOf(WMStreamType type) {
  return type == WMStreamType::Video ? 1 : static_cast<int>(kAudioFormats.size());
}

}  // namespace

// Initialisation comes first because GStreamer must be up before elements are registered or looked
// up. One missing audio encoder fails the whole call, even if the other is present. The argument
// is not touched, as WMCodecInfo holds no state.
MediaResult WMCreateProfileManager(WMCodecInfo&) {
  InitMediaPlatform();
  if (!wm::RegisterWmvEncoder()) return hr::NS_E_NO_CODEC;
  for (const auto& c : kAudioCodecs)
    if (!ElementExists(c.element)) return hr::NS_E_NO_CODEC;
  return hr::S_OK;
}

MediaResult WMCodecInfo::GetCodecInfoCount(WMStreamType type, int& count) const {
  count = CountOf(type);
  return hr::S_OK;
}

MediaResult WMCodecInfo::GetCodecName(WMStreamType type, int codec, QString& name) const {
  if (!ValidCodec(type, codec)) return hr::E_INVALIDARG;
  name = QString::fromLatin1(type == WMStreamType::Video ? kVideoCodecs[codec].name : kAudioCodecs[codec].name);
  return hr::S_OK;
}

MediaResult WMCodecInfo::GetCodecFormatCount(WMStreamType type, int codec, int& count) const {
  if (!ValidCodec(type, codec)) return hr::E_INVALIDARG;
  count = FormatCountOf(type);
  return hr::S_OK;
}

MediaResult WMCodecInfo::GetCodecFormatDesc(WMStreamType type, int codec, int format, QString& description) const {
  if (!ValidCodec(type, codec) || format < 0 || format >= FormatCountOf(type)) return hr::E_INVALIDARG;
  if (type == WMStreamType::Video) {
    QString name;
    // The result can be ignored because the codec index was checked above.
    GetCodecName(type, codec, name);
    description = name;
  } else {
    description = Describe(kAudioFormats[format]);
  }
  return hr::S_OK;
}

MediaResult WMCodecInfo::GetCodecFormat(WMStreamType type, int codec, int format, WMMediaType& mt) const {
  if (!ValidCodec(type, codec) || format < 0 || format >= FormatCountOf(type)) return hr::E_INVALIDARG;
  // Clears whatever a reused object held, so picture values from an earlier video call do not
  // linger in an audio type.
  mt = WMMediaType{};
  mt.majorType = type;
  mt.codecIndex = codec;
  if (type == WMStreamType::Video) {
    mt.hasVideoInfo = true;
    mt.width = 320;
    mt.height = 240;
    mt.avgTimePerFrame = 400000;
    mt.videoBitrate = 300000;
  } else {
    const AudioFormat& f = kAudioFormats[format];
    mt.formatIndex = format;
    mt.formatTag = kAudioCodecs[codec].formatTag;
    mt.sampleRate = f.sampleRate;
    mt.channels = f.channels;
    // The table counts in kbit/s and the media type in bit/s, which the encoder's bitrate property
    // takes as it is: 64 becomes 64000.
    mt.audioBitrate = static_cast<std::uint32_t>(f.kbps) * 1000;
  }
  return hr::S_OK;
}

// A result of 0 can mean the first row, no match or a bad codec index; a caller that must know
// compares the description again.
int WMCodecInfo::FindAudioFormat(int codec, const QString& description) const {
  int count = 0;
  if (Failed(GetCodecFormatCount(WMStreamType::Audio, codec, count))) return 0;
  for (int i = 0; i < count; ++i) {
    QString d;
    if (Succeeded(GetCodecFormatDesc(WMStreamType::Audio, codec, i, d)) && d == description) return i;
  }
  return 0;
}

QString EncoderElementOf(WMStreamType type, int codec) {
  // The encoder chain passes a profile's index without checking it, so a bad one encodes with the
  // first codec.
  if (!ValidCodec(type, codec)) codec = 0;
  return QString::fromLatin1(type == WMStreamType::Video ? kVideoCodecs[codec].element : kAudioCodecs[codec].element);
}

}  // namespace vantora
