#pragma once

// The vocabulary of pins and media types that graph users speak. Nothing here
// depends on the media framework, so code above the platform layer can use it.

#include <QString>
#include <QUuid>

#include <memory>

namespace vantora {

enum class PinDirection { Input, Output };

// Major media type of a pin; Any matches every type in searches.
enum class MajorType { Any, Video, Audio, Stream, Interleaved };

// The format inside a major type. Raw formats are uncompressed pictures and
// samples; Mpeg2Program is a program stream carrying both.
enum class MediaSubtype { Any, RawVideo, RawAudio, Mpeg2Video, MpegAudio, Mpeg2Program };

// A media type as a pin declares it; zero fields are "any".
struct MediaType {
  MajorType major = MajorType::Any;
  MediaSubtype subtype = MediaSubtype::Any;
  int width = 0;
  int height = 0;
  qint64 avgTimePerFrame = 0;  // 100 ns units
  int channels = 0;
  int sampleRate = 0;
  int bitRate = 0;
};

// Pin categories are GUIDs, as the stored card descriptions name them; a null
// id means "no category".
using PinCategory = QUuid;

namespace pin_category {
inline const PinCategory Capture{QStringLiteral("{fb6c4281-0353-11d1-905f-0000c0cc16ba}")};
inline const PinCategory Preview{QStringLiteral("{fb6c4282-0353-11d1-905f-0000c0cc16ba}")};
inline const PinCategory AnalogVideoIn{QStringLiteral("{fb6c4283-0353-11d1-905f-0000c0cc16ba}")};
inline const PinCategory Video656{QStringLiteral("{E2EEB283-EB84-4910-BABE-037FFBB03249}")};
inline const PinCategory Video656Hauppauge150{QStringLiteral("{4EF89945-4D43-48D7-A442-A1B4E7813036}")};
inline const PinCategory VideoAtiYuvOut{QStringLiteral("{4577BA09-9DDF-4004-A2E7-885CDD8C6552}")};
inline const PinCategory EmuzedHpVideo{QStringLiteral("{5DEDF652-71F0-48C3-98D8-DE564D10AE96}")};
inline const PinCategory AudioI2S{QStringLiteral("{71A59578-46D2-4368-BEAF-062B0447565D}")};
inline const PinCategory Ati550Audio{QStringLiteral("{07C80E21-A7D8-4CFE-ACE8-8B1849917AD5}")};
inline const PinCategory EmuzedHpAudio{QStringLiteral("{9A990B97-05FB-4D92-B496-C6ADFD2B07A6}")};
}  // namespace pin_category

QString MajorTypeName(MajorType type);

// True when a pin of type `pinType` satisfies a search for `wanted`.
bool MajorTypeMatches(MajorType wanted, MajorType pinType);

class Filter;
class Pin;
using FilterPtr = std::shared_ptr<Filter>;
using PinPtr = std::shared_ptr<Pin>;

}  // namespace vantora
