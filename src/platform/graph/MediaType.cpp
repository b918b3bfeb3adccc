/*
 * Names major media types and decides whether a pin's type fits a search.
 */
#include "platform/graph/MediaType.h"

namespace vantora {

QString MajorTypeName(MajorType type) {
  switch (type) {
    case MajorType::Video: return QStringLiteral("Video");
    case MajorType::Audio: return QStringLiteral("Audio");
    case MajorType::Stream: return QStringLiteral("Stream");
    case MajorType::Interleaved: return QStringLiteral("Interleaved");
    case MajorType::Any: break;
  }
  return QStringLiteral("Any");
}

// Any is a wildcard only as `wanted`: a pin declared Any does not satisfy a search for Video.
bool MajorTypeMatches(MajorType wanted, MajorType pinType) { return wanted == MajorType::Any || wanted == pinType; }

}  // namespace vantora
