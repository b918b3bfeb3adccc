#include "common/UserFolders.h"

#include <QDir>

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

}  // namespace vantora
