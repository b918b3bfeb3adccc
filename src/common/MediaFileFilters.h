#pragma once

#include <QStringList>

namespace vantora {

// The filters of every media-file chooser, in Qt's "Caption (*.a *.b)" form:
// video files, audio files, any file. Besides the classic kinds they find
// the files people have today (MP4, Matroska, QuickTime, WebM, Ogg, FLAC, M4A).
QStringList MediaFileNameFilters();

}  // namespace vantora
