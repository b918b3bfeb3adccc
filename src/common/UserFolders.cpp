/*
 * Builds per-user folder paths from the XDG variables, each with a fallback. StateFolder and
 * DataFolder only compose a path, while RuntimeFolder also creates its fallback folder and checks
 * it before handing it out.
 */
#include "common/UserFolders.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace vantora {
namespace {

// The XDG rules ignore a variable that is unset, empty or not an absolute path.
QString BaseFolder(const char* variable, const QString& fallbackBelowHome) {
  const QString value = qEnvironmentVariable(variable);
  const QString base = QDir::isAbsolutePath(value) ? value : QDir::homePath() + fallbackBelowHome;
  return QDir::cleanPath(base) + QStringLiteral("/keldor-vantora/");
}

}  // namespace

QString StateFolder() { return BaseFolder("XDG_STATE_HOME", QStringLiteral("/.local/state")); }

QString DataFolder() { return BaseFolder("XDG_DATA_HOME", QStringLiteral("/.local/share")); }

QString RuntimeFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (QDir::isAbsolutePath(runtime) && QDir(runtime).exists()) return QDir::cleanPath(runtime) + QLatin1Char('/');
  const QString own = QDir::tempPath() + QStringLiteral("/keldor-vantora-%1").arg(getuid());
  const QByteArray path = QFile::encodeName(own);
  ::mkdir(path.constData(), S_IRWXU);
  // The result of mkdir is ignored because the folder may already exist; the checks below decide.
  // lstat does not follow symbolic links, so a link under this name fails S_ISDIR.
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
      (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    return {};
  return own + QLatin1Char('/');
}

}  // namespace vantora
