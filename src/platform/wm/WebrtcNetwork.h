#pragma once

#include <string>
#include <vector>

namespace vantora::wm {

// How a writer's WebRTC viewers reach this host.
struct WebrtcNetwork {
  // "stun://host:port" for viewers outside the LAN; empty: none.
  std::string stunServer;
  // The IP addresses and interface names whose addresses viewers are
  // offered; empty: every interface's but loopback, as ICE gathers them.
  std::vector<std::string> addresses;
  // Whether ICE may ask the LAN's router (UPnP) to forward a port to each
  // viewer; that discovery is multicast on the LAN.
  bool portMapping = false;
};

// What a list of addresses and interface names stands for on this host now.
struct WebrtcAddresses {
  std::vector<std::string> addresses;  // IP addresses, each once
  std::vector<std::string> unknown;    // entries that are neither
};

// Each entry that is an IP address of an interface that is up, as it is;
// each name of an interface that is up, as the addresses it has (IPv6
// link-local ones left out: they need a scope no offer carries).
WebrtcAddresses ResolveWebrtcAddresses(const std::vector<std::string>& wanted);

}  // namespace vantora::wm
