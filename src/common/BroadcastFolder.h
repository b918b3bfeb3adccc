#pragma once

#include <QString>

namespace vantora {

// The folder saved broadcasts really go to. A stored folder that is not an
// absolute path here (the default "C:\" comes from another platform) would
// scatter files relative to the working directory, so the user's videos
// folder stands in for it.
QString EffectiveBroadcastFolder(const QString& stored);

}  // namespace vantora
