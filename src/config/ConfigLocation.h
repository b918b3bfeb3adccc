#pragma once

#include <QString>

namespace vantora {

// Folder of the settings database: $VANTORA_CONFIG_DIR, else
// $XDG_CONFIG_HOME/keldor-vantora, else ~/.config/keldor-vantora.
QString ConfigFolder();

// The database that stands for the registry on this platform.
QString RegistryFilePath();

inline const QString kRegistryRoot = QStringLiteral("Software\\Keldor Vantora");

}  // namespace vantora
