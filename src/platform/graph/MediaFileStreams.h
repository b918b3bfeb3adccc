#pragma once

#include <QString>

#include "platform/Result.h"

namespace vantora {

// The kinds of stream a media file holds, and whether this system can
// decode each.
struct MediaFileStreams {
  bool video = false;  // a picture stream that can be decoded
  bool audio = false;  // a sound track that can be decoded
  bool videoWithoutDecoder = false;  // a picture stream no decoder takes
  bool audioWithoutDecoder = false;  // a sound track no decoder takes
  // Of the first picture stream that can be decoded.
  int videoWidth = 0;
  int videoHeight = 0;
};

// Examines the file without playing it. S_OK when it holds a stream that can
// be decoded; ERROR_FILE_NOT_FOUND when there is no such file;
// VFW_E_UNKNOWN_FILE_TYPE when it is no media file; VFW_E_UNSUPPORTED_STREAM
// when none of its streams can be decoded.
MediaResult ExamineMediaFile(const QString& fileName, MediaFileStreams& streams);

}  // namespace vantora
