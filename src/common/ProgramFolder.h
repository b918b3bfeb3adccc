#pragma once

#include <QString>

namespace vantora {

// The folder of the executable, with a trailing separator: the log, the help
// pages and the saved-broadcast default live there, never in the current
// directory.
QString ProgramFolder();

// Tests and tools point the program folder elsewhere.
void SetProgramFolder(const QString& folder);

}  // namespace vantora
