#pragma once

#include <QString>

namespace vantora {

// Writes the demo clip to `path`: two minutes of a moving ball at 320x240 and
// 15 frames a second (H.264) with ticking stereo sound (Vorbis) in Matroska,
// the clip a build puts beside the program. Blocks until the file is
// complete, a few seconds. Returns an empty text, or why it failed (a
// fragment without a final stop).
QString MakeDemoClip(const QString& path);

}  // namespace vantora
