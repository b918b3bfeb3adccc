#pragma once

#include <QString>
#include <QStringList>

#include "settings/ControlSetting.h"

namespace vantora {

// `vantora ctl [--control HOST:PORT] status|start N|stop N|viewers N`: one
// request to the running program's control interface with the token from
// `settingsFolder`, its answer printed. Without --control it asks at the
// address the running program recorded, then at `setting`'s. Returns the exit code: 0 done, 1 refused
// or unreachable, 2 arguments that make no sense.
int RunControlClient(const QStringList& arguments, const QString& settingsFolder, ControlSetting setting);

QString ControlClientUsage();

}  // namespace vantora
