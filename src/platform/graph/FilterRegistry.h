#pragma once

// Filters that can be created by class id, as stored configurations and the
// graph builders name them.

#include <QStringList>
#include <QUuid>

#include <vector>

#include "platform/graph/MediaType.h"

namespace vantora {

namespace clsid {
inline const QUuid InfTee{QStringLiteral("{F8388A40-D5BB-11D0-BE5A-0080C706568E}")};
inline const QUuid SmartTee{QStringLiteral("{CC58E280-8AA1-11D1-B3F1-00AA003761C5}")};
inline const QUuid MPEG2Demultiplexer{QStringLiteral("{AFB6C280-2C41-11D3-8A60-0000F81E0E4A}")};
inline const QUuid VideoRenderer{QStringLiteral("{70E102B0-5556-11CE-97C0-00AA0055595A}")};
inline const QUuid VideoMixingRenderer9{QStringLiteral("{51B4ABF3-748F-4E3B-A276-C828330E926A}")};
inline const QUuid DSoundRender{QStringLiteral("{79376820-07D0-11CF-A24D-0020AFD79767}")};
inline const QUuid MpegVideoDecoder{QStringLiteral("{FEB50740-7BEF-11CE-9BD9-0000E202599C}")};
inline const QUuid MpegAudioDecoder{QStringLiteral("{4A2286E0-7BEF-11CE-9BD9-0000E202599C}")};
}  // namespace clsid

// A new filter of the class, or null for a class we do not know.
FilterPtr CreateFilterByClsid(const QUuid& id);

// A filter anyone may add to a graph, listed by its friendly name: the
// classes above and the MPEG decoders the framework has installed.
struct RegisteredFilter {
  QString friendlyName;
  QString id;
  FilterPtr (*create)();
};
std::vector<RegisteredFilter> RegisteredFilters();

// The friendly names of the registered filters with an input pin of exactly
// that type and an output pin (the decoders a user may choose for it).
QStringList RegisteredFilterNamesAccepting(MajorType major, MediaSubtype subtype);

}  // namespace vantora
