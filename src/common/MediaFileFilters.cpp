/*
 * Supplies the fixed filter list for media-file choosers, with the catch-all entry last.
 */
#include "common/MediaFileFilters.h"

namespace vantora {

QStringList MediaFileNameFilters() {
  return {QStringLiteral("Video Media Files (*.avi *.wmv *.mpeg *.mpg *.dvr-ms *.asf *.mp4 *.mkv *.mov *.webm)"),
          QStringLiteral("Audio Media Files (*.wav *.mp3 *.ogg *.flac *.m4a)"), QStringLiteral("Any file (*)")};
}

}  // namespace vantora
