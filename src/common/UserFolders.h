#pragma once

#include <QString>

namespace vantora {

// Where an installed program keeps the user's files, after the XDG base
// directory rules; each with a trailing separator, not created here.

// $XDG_STATE_HOME/keldor-vantora/, else ~/.local/state/keldor-vantora/: the log.
QString StateFolder();

// $XDG_DATA_HOME/keldor-vantora/, else ~/.local/share/keldor-vantora/: files
// the program makes for itself, such as the demo clip.
QString DataFolder();

// $XDG_RUNTIME_DIR/, else keldor-vantora-<uid>/ below the temporary folder,
// made owner-only: files that live as long as a running program. Empty when
// that folder cannot be made or is not this user's alone (another user
// could read or replace what is put there).
QString RuntimeFolder();

}  // namespace vantora
