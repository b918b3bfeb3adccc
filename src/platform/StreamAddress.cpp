/*
 * Walks the machine's network interfaces to find an IPv4 address for stream links, with loopback
 * as the fallback.
 */
#include "platform/StreamAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace vantora {

QString ThisMachineAddress() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return QStringLiteral("127.0.0.1");
  QString found;
  for (const ifaddrs* i = list; i && found.isEmpty(); i = i->ifa_next) {
    // An interface may have no address at all, so the null test has to come before the family is
    // read.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text))
      found = QString::fromLatin1(text);
  }
  ::freeifaddrs(list);
  return found.isEmpty() ? QStringLiteral("127.0.0.1") : found;
}

QString StreamAddress(int port) {
  return QStringLiteral("http://%1:%2/").arg(ThisMachineAddress()).arg(port);
}

}  // namespace vantora
