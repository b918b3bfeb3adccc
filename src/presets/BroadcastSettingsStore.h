#pragma once

#include "broadcast/BroadcastSettings.h"

namespace vantora {

class ConfigStore;

// The broadcast dialog's reading of a source's "\BroadcastSettings" folder
// (the start's reader with the dialog's defaults).
broadcast_settings LoadBroadcastSettings(ConfigStore& store, int sourceNumber);

// Writes every value of the folder from the record, in the dialog's order.
void SaveBroadcastSettings(ConfigStore& store, int sourceNumber, const broadcast_settings& settings);

}  // namespace vantora
