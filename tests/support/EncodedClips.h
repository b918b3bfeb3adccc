#pragma once

// Clips in the compressed formats players and cameras hand out, made at
// test time with ffmpeg; a folder keeps each clip it made.

#include <QString>

namespace vantora::test {

// `seconds` of moving pictures (320x240, 25 fps) with a tone, by extension:
// ".mp4" and ".mkv" H.264 (the encoder's ordinary settings: one key frame,
// B-frames) with AAC, ".wmv" Windows Media video and audio; ".mp3" a tone
// alone. Empty when it could not be made.
QString MakeEncodedClip(const QString& folder, const QString& extension, int seconds);

}  // namespace vantora::test
