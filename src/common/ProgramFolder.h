#pragma once

#include <QString>

namespace vantora {

// The folder of the executable, with a trailing separator: the help pages,
// skins and languages live there (an installed program links them to its
// shared data), never in the current directory.
QString ProgramFolder();

// A program run from a folder its user may write (a build or a portable
// copy) keeps its log there. An installed one does not: its folder below
// /usr belongs to the system, even for root.
bool ProgramFolderIsPortable();

// Tests and tools point the program folder elsewhere.
void SetProgramFolder(const QString& folder);

}  // namespace vantora
