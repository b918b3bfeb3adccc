#pragma once

#include "broadcast/BroadcastSettings.h"

namespace vantora {

class ConfigStore;

// The broadcast dialog's reading of a source's "\BroadcastSettings" folder:
// the codec and format names become list positions and the name fields stay
// empty; the header attributes keep their texts.
broadcast_settings LoadBroadcastSettings(ConfigStore& store, int sourceNumber);

// Writes every value of the folder from the record, in the dialog's order.
void SaveBroadcastSettings(ConfigStore& store, int sourceNumber, const broadcast_settings& settings);

// Defaults of the folder's values where they are not the preset's.
inline constexpr int DefaultBroadcastPort = 80;
inline constexpr int DefaultMaxClients = 5;
inline constexpr const char* DefaultBroadcastFolder = "C:\\";
inline constexpr const char* DefaultTitle = "Broadcast powered by Keldor Vantora";
inline constexpr const char* DefaultAuthor = "Keldor Vantora";
inline constexpr const char* DefaultDescription = "Keldor Vantora Broadcast";

}  // namespace vantora
