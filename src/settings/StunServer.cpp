/*
 * Brings a typed STUN server into one address form and keeps it per source. Writing stores the
 * trimmed text as typed; the check runs on reading, so an unusable entry stays in the store and is
 * logged at each read.
 */
#include "settings/StunServer.h"

#include <QRegularExpression>

#include "common/Log.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"

namespace vantora {
namespace {

constexpr int kStunPort = 3478;

}  // namespace

QString StunServerAddress(const QString& typed) {
  // A host name, an IPv4 address or a bracketed IPv6 address, and a port.
  static const QRegularExpression form(
      QStringLiteral("^(?:stun://)?([A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?|\\[[0-9A-Fa-f:.]+\\])(?::([0-9]{1,5}))?$"));
  const QRegularExpressionMatch m = form.match(typed.trimmed());
  if (!m.hasMatch()) return {};
  // The pattern's limit of five digits keeps toInt from overflowing, but 99999 still matches,
  // hence the range check below; "host:0" is refused there as well.
  const int port = m.captured(2).isEmpty() ? kStunPort : m.captured(2).toInt();
  if (port < 1 || port > 65535) return {};
  return QStringLiteral("stun://%1:%2").arg(m.captured(1)).arg(port);
}

QString ReadStunServer(const ConfigStore& store, int sourceNumber) {
  const QString stored =
      store.ReadString(keys::SourceKey(sourceNumber) + keys::WebrtcStunServer, QString::fromLatin1(kDefaultStunServer));
  // A blank value means no server is wanted and returns before the log line.
  if (stored.trimmed().isEmpty()) return {};
  const QString address = StunServerAddress(stored);
  if (address.isEmpty())
    WriteLog(QStringLiteral("Err - Media Source %1: the stored STUN server \"%2\" is no host and port; none is used.")
                 .arg(sourceNumber)
                 .arg(stored));
  return address;
}

void WriteStunServer(ConfigStore& store, int sourceNumber, const QString& typed) {
  store.WriteString(keys::SourceKey(sourceNumber) + keys::WebrtcStunServer, typed.trimmed());
}

}  // namespace vantora
