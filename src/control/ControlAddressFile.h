#pragma once

#include <QString>

#include <optional>

#include "settings/ControlSetting.h"

namespace vantora {

// Where the running program's control interface listens, for `vantora ctl`
// on the same settings folder: a file in the user's runtime folder with the
// address and the program's process id, nothing secret (the token stays in
// the settings folder). The program writes it once its interface listens
// and removes it when it ends; a file whose program is gone is ignored.
namespace control_address {

// The file for `settingsFolder`, named after it, so that copies on two
// settings stores keep apart; empty without a runtime folder.
QString PathFor(const QString& settingsFolder);

// Records `host`:`port` (a wildcard host as this machine's loopback) and
// this process; why not, if it cannot.
std::optional<QString> Write(const QString& settingsFolder, const QString& host, int port);

// The address recorded by a program that still runs; nothing without one.
std::optional<ControlSetting> Read(const QString& settingsFolder);

// Removes the file when this process recorded it.
void Remove(const QString& settingsFolder);

}  // namespace control_address
}  // namespace vantora
