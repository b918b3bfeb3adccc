/*
 * Turns a list of IP addresses and interface names into the addresses this host has at the moment
 * of the call. A snapshot of the interfaces is taken once, then each entry is matched against it,
 * by address bytes if it parses as an address and by name otherwise. Entries that match nothing
 * are handed back apart, so the caller can tell them from the rest.
 */
#include "platform/wm/WebrtcNetwork.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

namespace vantora::wm {
namespace {

// One address of one interface; an interface with several addresses gives several of these under
// the same name. The address bytes are in network order, and an IPv4 address fills just the first
// four.
struct Interface {
  std::string name;
  int family = AF_UNSPEC;
  unsigned char address[sizeof(in6_addr)] = {};
  std::string text;
};

// Every address of every interface that is up.
std::vector<Interface> InterfacesUp() {
  std::vector<Interface> found;
  ifaddrs* list = nullptr;
  // On failure the list is empty, and the resolver then reports every entry as unknown.
  if (::getifaddrs(&list) != 0) return found;
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    // getifaddrs may give an interface without an address, so the pointer is tested before its
    // family is read.
    if (!i->ifa_addr || !(i->ifa_flags & IFF_UP)) continue;
    Interface item;
    item.name = i->ifa_name;
    item.family = i->ifa_addr->sa_family;
    const void* raw = nullptr;
    if (item.family == AF_INET) {
      raw = &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
      std::memcpy(item.address, raw, sizeof(in_addr));
    } else if (item.family == AF_INET6) {
      const auto* six = &reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr;
      if (IN6_IS_ADDR_LINKLOCAL(six)) continue;
      raw = six;
      std::memcpy(item.address, raw, sizeof(in6_addr));
    } else {
      continue;
    }
    char text[INET6_ADDRSTRLEN] = {};
    if (!::inet_ntop(item.family, raw, text, sizeof text)) continue;
    item.text = text;
    found.push_back(std::move(item));
  }
  ::freeifaddrs(list);
  return found;
}

}  // namespace

WebrtcAddresses ResolveWebrtcAddresses(const std::vector<std::string>& wanted) {
  const std::vector<Interface> up = InterfacesUp();
  WebrtcAddresses result;
  // Keeps the order of first appearance and drops repeats, as when the list names both an
  // interface and one of its addresses.
  const auto take = [&](const std::string& address) {
    if (std::find(result.addresses.begin(), result.addresses.end(), address) == result.addresses.end())
      result.addresses.push_back(address);
  };
  for (const std::string& entry : wanted) {
    unsigned char parsed[sizeof(in6_addr)] = {};
    const int family = ::inet_pton(AF_INET, entry.c_str(), parsed) == 1    ? AF_INET
                       : ::inet_pton(AF_INET6, entry.c_str(), parsed) == 1 ? AF_INET6
                                                                           : AF_UNSPEC;
    const std::size_t size = family == AF_INET ? sizeof(in_addr) : sizeof(in6_addr);
    bool known = false;
    for (const Interface& i : up) {
      // Comparing bytes rather than text lets different spellings of one IPv6 address match. There
      // is no early exit, since a name can stand for several addresses.
      const bool match = family == AF_UNSPEC ? i.name == entry
                                             : i.family == family && std::memcmp(i.address, parsed, size) == 0;
      if (!match) continue;
      take(i.text);
      known = true;
    }
    if (!known) result.unknown.push_back(entry);
  }
  return result;
}

}  // namespace vantora::wm
