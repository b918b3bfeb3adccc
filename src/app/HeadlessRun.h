#pragma once

#include <QString>

#include <optional>

#include "settings/ControlSetting.h"

namespace vantora {

class ConfigStore;
class TerminationSignals;
class UserPrompts;

// Runs the program without any window or widget: loads the session file
// (or, without one, the demo session that broadcasts the demo clip on port
// 8080) onto the sources' cores, starts every broadcast, prints the stream
// addresses, and runs until SIGINT or SIGTERM, then tears the sources down
// as closing the main window does, without the save question. Needs only a
// QCoreApplication. The control interface listens as the store's setting
// says, or at `controlAddress` when given. Returns the exit code.
int RunHeadless(ConfigStore& store, UserPrompts& prompts, const QString& sessionFile, TerminationSignals& termination,
                const std::optional<ControlSetting>& controlAddress = std::nullopt);

// The demo session: one media-file source playing `clip`, broadcasting with
// preset 9 on port 8080.
void WriteDemoSession(ConfigStore& store, const QString& clip);

}  // namespace vantora
