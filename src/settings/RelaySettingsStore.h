#pragma once

#include <QString>

#include "broadcast/RelaySettings.h"

namespace vantora {

class ConfigStore;

// "/vantora-<N>.webm": the mount a source relays to unless told otherwise.
QString DefaultRelayMount(int sourceNumber);

// The source's "\Relay" values; what is not stored takes the record's
// field default (RelaySettings) or DefaultRelayMount. The password comes
// from the source's secrets, kept per account.
RelaySettings ReadRelaySettings(const ConfigStore& store, int sourceNumber);
void WriteRelaySettings(ConfigStore& store, int sourceNumber, const RelaySettings& settings);

}  // namespace vantora
