/*
 * Reads one program-wide switch from the store, off when nothing is stored.
 */
#include "settings/GraphDisplay.h"

#include "config/ConfigStore.h"
#include "config/Keys.h"

namespace vantora {

bool ReadGraphsShown(const ConfigStore& store) { return store.ReadBoolean(QString(keys::DisplaySettings), false); }

}  // namespace vantora
