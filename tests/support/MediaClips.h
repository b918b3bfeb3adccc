#pragma once

// Media files made at test time with the framework's command-line tool; a
// folder keeps each clip it made, so a second call finds it.

#include <QSize>
#include <QString>

namespace vantora::test {

// `seconds` of moving pictures (a bouncing ball, motion JPEG at 25 fps) and
// a stereo 16-bit 48 kHz tone in an AVI; empty when it could not be made.
QString MakeVideoFile(const QString& folder, int seconds = 2, QSize size = QSize(320, 240));
// `seconds` of moving pictures in H.264 (25 fps) in an MP4, with an AAC
// tone when `withSound`; empty when it could not be made.
QString MakeMp4File(const QString& folder, int seconds, bool withSound);
// `seconds` of a stereo 16-bit tone in a WAV; empty when it could not be made.
QString MakeAudioFile(const QString& folder, int seconds = 2, int sampleRate = 48000);

}  // namespace vantora::test
