/*
 * Resolves the program folder: the one set by SetProgramFolder first, then the executable's, then
 * the current directory when no QCoreApplication exists. The override is shared by all threads, so
 * each access to it holds FolderMutex.
 */
#include "common/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace vantora {
namespace {

QMutex& FolderMutex() {
  static QMutex mutex;
  return mutex;
}

QString& OverriddenFolder() {
  static QString folder;
  return folder;
}

QString WithTrailingSeparator(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

}  // namespace

QString ProgramFolder() {
  {
    QMutexLocker lock(&FolderMutex());
    if (!OverriddenFolder().isEmpty()) return OverriddenFolder();
  }
  if (QCoreApplication::instance())
    return WithTrailingSeparator(QCoreApplication::applicationDirPath());
  return WithTrailingSeparator(QDir::currentPath());
}

bool ProgramFolderIsPortable() {
  const QString folder = ProgramFolder();
  if (folder.startsWith(QLatin1String("/usr/"))) return false;
  const QFileInfo info(folder);
  return info.isDir() && info.isWritable();
}

void SetProgramFolder(const QString& folder) {
  QMutexLocker lock(&FolderMutex());
  // An empty folder removes the override; adding the separator would turn it into "/".
  OverriddenFolder() = folder.isEmpty() ? QString() : WithTrailingSeparator(folder);
}

}  // namespace vantora
