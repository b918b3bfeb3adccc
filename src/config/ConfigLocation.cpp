/*
 * Resolves the settings folder from the environment on each call: the override is used as given,
 * with no subfolder appended, and an empty variable counts as unset.
 */
#include "config/ConfigLocation.h"

#include <QDir>

namespace vantora {

QString ConfigFolder() {
  const QString overridden = qEnvironmentVariable("VANTORA_CONFIG_DIR");
  if (!overridden.isEmpty()) return overridden;
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
  return base + QStringLiteral("/keldor-vantora");
}

QString RegistryFilePath() { return ConfigFolder() + QStringLiteral("/registry.sqlite"); }

}  // namespace vantora
