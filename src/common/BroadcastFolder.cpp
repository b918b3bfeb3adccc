/*
 * Chooses the folder for saved broadcasts and tests whether a folder can be written, falling back
 * to the home folder when the system names no videos folder.
 */
#include "common/BroadcastFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "common/ProgramFolder.h"

namespace vantora {
namespace {

QString VideosFolder() {
  const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
  return videos.isEmpty() ? QDir::homePath() : videos;
}

}  // namespace

QString EffectiveBroadcastFolder(const QString& stored) {
  if (!stored.isEmpty() && QDir::isAbsolutePath(stored)) return stored;
  return VideosFolder();
}

QString DefaultBroadcastFolder() {
  return ProgramFolderIsPortable() ? ProgramFolder() + QStringLiteral("Capture/Video") : VideosFolder();
}

std::optional<QString> FolderWriteProblem(const QString& folder) {
  // Cleaning drops a trailing slash, so path() really climbs a level each time. For /data/a/b with
  // only /data present, the loop ends at /data; it also stops at the root.
  QString existing = QDir::cleanPath(QDir(folder).absolutePath());
  while (!QFileInfo::exists(existing) && existing != QDir::rootPath()) existing = QFileInfo(existing).path();
  const QString shown = QDir::toNativeSeparators(folder);
  if (!QFileInfo(existing).isDir())
    return QStringLiteral("Files cannot be saved in the folder %1: %2 is not a folder.")
        .arg(shown, QDir::toNativeSeparators(existing));
  // The X's become a unique name, so no existing file is overwritten, and the destructor removes
  // the probe on return.
  QTemporaryFile probe(existing + QStringLiteral("/.vantora-probe-XXXXXX"));
  if (!probe.open()) return QStringLiteral("Files cannot be saved in the folder %1: %2.").arg(shown, probe.errorString());
  return std::nullopt;
}

}  // namespace vantora
