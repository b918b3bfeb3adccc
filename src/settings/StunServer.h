#pragma once

#include <QString>

namespace vantora {

class ConfigStore;

// The STUN server a source's WebRTC viewers outside the LAN need to find
// the address they reach this host at: "stun://host:port" as webrtcbin
// takes it. None unless the operator sets one: viewers on the LAN connect
// without it.
inline constexpr const char* kDefaultStunServer = "";

// What an operator typed ("host", "host:port" or "stun://host:port", the
// port 3478 unless given) in the form webrtcbin takes; empty for none and
// for anything else (a host with spaces, quotes or a path, a bad port).
QString StunServerAddress(const QString& typed);

// Source `sourceNumber`'s STUN server in that form; a stored value that is
// no STUN address is logged and left unused.
QString ReadStunServer(const ConfigStore& store, int sourceNumber);
void WriteStunServer(ConfigStore& store, int sourceNumber, const QString& typed);

}  // namespace vantora
