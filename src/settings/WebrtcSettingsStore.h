#pragma once

#include <QString>
#include <QStringList>

#include "broadcast/WebrtcSettings.h"

namespace vantora {

class ConfigStore;

// The entries of a "\WebRTC\Addresses" text: IP addresses and interface
// names separated by commas, semicolons or spaces. Whether each is on this
// host is known only when a viewer comes.
QStringList WebrtcAddressList(const QString& text);

// The source's "\WebRTC" values: its STUN server (see StunServer.h), the
// addresses offered (none stored: every interface) and port mapping (off
// unless stored as on).
WebrtcSettings ReadWebrtcSettings(const ConfigStore& store, int sourceNumber);

}  // namespace vantora
