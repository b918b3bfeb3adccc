#pragma once

#include <QString>

#include "platform/Result.h"
#include "platform/wm/WMProfile.h"

namespace vantora {

// The Windows Media codecs this platform really has, in a fixed order (the
// best first), and the formats of each. Every listed format encodes.
//   Video: 0 "Windows Media Video 8" (WMV2), 1 "Windows Media Video 7" (WMV1);
//          each has one format, whose picture values a profile overrides.
//   Audio: 0 "Windows Media Audio Standard" (format tag 0x0161),
//          1 "Windows Media Audio Version 1" (0x0160); the same format list for
//          both, from the lowest bit rate up, none below 24 kbit/s.
class WMCodecInfo {
 public:
  MediaResult GetCodecInfoCount(WMStreamType type, int& count) const;
  MediaResult GetCodecName(WMStreamType type, int codec, QString& name) const;
  MediaResult GetCodecFormatCount(WMStreamType type, int codec, int& count) const;
  MediaResult GetCodecFormatDesc(WMStreamType type, int codec, int format, QString& description) const;
  MediaResult GetCodecFormat(WMStreamType type, int codec, int format, WMMediaType& mediaType) const;

  // Index of the audio format with exactly this description, 0 when none.
  int FindAudioFormat(int codec, const QString& description) const;
};

// Makes the codecs available; false when the encoders are missing.
MediaResult WMCreateProfileManager(WMCodecInfo& info);

}  // namespace vantora
