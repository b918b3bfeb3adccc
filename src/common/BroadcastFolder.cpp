#include "common/BroadcastFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace vantora {

QString EffectiveBroadcastFolder(const QString& stored) {
  if (!stored.isEmpty() && QDir::isAbsolutePath(stored)) return stored;
  const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
  return videos.isEmpty() ? QDir::homePath() : videos;
}

}  // namespace vantora
