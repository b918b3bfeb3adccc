#pragma once

#include <QString>

namespace vantora {

// The address players on the network reach this machine at: its first IPv4
// address that is up and not loopback, else "127.0.0.1".
QString ThisMachineAddress();

// "http://<ThisMachineAddress>:<port>/", the stream address of a source.
QString StreamAddress(int port);

}  // namespace vantora
