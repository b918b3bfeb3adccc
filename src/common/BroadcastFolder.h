#pragma once

#include <QString>

#include <optional>

namespace vantora {

// The folder saved broadcasts really go to. A stored folder that is not an
// absolute path here (the default "C:\" comes from another platform) would
// scatter files relative to the working directory, so the user's videos
// folder stands in for it.
QString EffectiveBroadcastFolder(const QString& stored);

// The save folder offered to a new source: the program's own capture folder
// where the program folder can be written (a build, a portable copy), else
// the user's videos folder (an installed program's folder belongs to the
// system).
QString DefaultBroadcastFolder();

// Why files cannot be saved in `folder`, a sentence with the system's
// reason; nothing when they can. A folder that does not exist yet is judged
// by the nearest one above it, where it would be made. A probe file is
// really created and removed: permissions alone do not tell (root,
// read-only mounts, /proc).
std::optional<QString> FolderWriteProblem(const QString& folder);

}  // namespace vantora
