/*
 * Builds a source's WebRTC settings from its stored values, leaving the STUN server to its own
 * reader and splitting the address text into a list.
 */
#include "settings/WebrtcSettingsStore.h"

#include <QRegularExpression>

#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "settings/StunServer.h"

namespace vantora {

QStringList WebrtcAddressList(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
  // Skipping empty parts makes "a, b;" give two entries and a blank text an empty list.
  return text.split(separators, Qt::SkipEmptyParts);
}

WebrtcSettings ReadWebrtcSettings(const ConfigStore& store, int sourceNumber) {
  const QString key = keys::SourceKey(sourceNumber);
  WebrtcSettings s;
  s.stunServer = ReadStunServer(store, sourceNumber);
  s.addresses = WebrtcAddressList(store.ReadString(key + keys::WebrtcAddresses, QString()));
  s.portMapping = store.ReadBoolean(key + keys::WebrtcPortMapping, s.portMapping);
  return s;
}

}  // namespace vantora
