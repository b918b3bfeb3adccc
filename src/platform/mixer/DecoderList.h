#pragma once

#include <QStringList>

#include <optional>

namespace vantora {

enum class DecoderKind { Mpeg2Video, Mpeg2Audio };

// Long names of the installed decoders that take MPEG-2 video or MPEG-2
// audio, best ranked first, leaving out those ranked not to be used.
// Nothing when the media registry cannot be read.
std::optional<QStringList> ListMpeg2Decoders(DecoderKind kind);

}  // namespace vantora
