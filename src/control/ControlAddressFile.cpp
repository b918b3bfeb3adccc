/*
 * Keeps a two-line record, an address and then a process id, in the user's runtime folder, one
 * file per settings folder. Write, Read and Remove all get the file name from PathFor, so they
 * meet on the same file only when given the same settings folder. The process id decides whether a
 * record counts: Read ignores it when that process no longer runs, and Remove leaves it alone when
 * another process wrote it.
 */
#include "control/ControlAddressFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "common/UserFolders.h"

namespace vantora::control_address {
namespace {

struct Record {
  QString address;
  qint64 pid = 0;
};

// Text that is no number converts to 0 and so is refused along with negative ids. That matters for
// Running, since kill takes 0 and negative values as process groups.
std::optional<Record> ReadRecord(const QString& path) {
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QList<QByteArray> lines = file.read(4096).split('\n');
  if (lines.size() < 2) return std::nullopt;
  Record record{QString::fromUtf8(lines[0].trimmed()), lines[1].trimmed().toLongLong()};
  if (record.pid <= 0) return std::nullopt;
  return record;
}

// Signal 0 delivers nothing and only tests for the process. EPERM means it exists but belongs to
// another user.
bool Running(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// A client on this machine reaches a wildcard listener on the loopback.
QString ReachableHost(const QString& host) {
  if (host == QLatin1String("0.0.0.0")) return QStringLiteral("127.0.0.1");
  if (host == QLatin1String("::")) return QStringLiteral("::1");
  return host;
}

}  // namespace

QString PathFor(const QString& settingsFolder) {
  const QString runtime = RuntimeFolder();
  if (runtime.isEmpty()) return {};
  // The same folder however it is spelled ("a/../b", a trailing slash).
  const QString folder = QDir::cleanPath(QDir(settingsFolder).absolutePath());
  const QString mark = QString::fromLatin1(
      QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
  return runtime + QStringLiteral("keldor-vantora-control-") + mark;
}

std::optional<QString> Write(const QString& settingsFolder, const QString& host, int port) {
  const QString path = PathFor(settingsFolder);
  if (path.isEmpty()) return QStringLiteral("there is no runtime folder of this user's own");
  const QString reachable = ReachableHost(host);
  const QString address = reachable.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2").arg(reachable).arg(port)
                                                               : QStringLiteral("%1:%2").arg(reachable).arg(port);
  // The record replaces the old one only at commit, so a reader never meets half of it. A failed
  // write also shows up there.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("%1: %2").arg(path, file.errorString());
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write(address.toUtf8() + '\n' + QByteArray::number(static_cast<qint64>(::getpid())) + '\n');
  if (!file.commit()) return QStringLiteral("%1: %2").arg(path, file.errorString());
  return std::nullopt;
}

std::optional<ControlSetting> Read(const QString& settingsFolder) {
  const std::optional<Record> record = ReadRecord(PathFor(settingsFolder));
  if (!record || !Running(record->pid)) return std::nullopt;
  return ParseControlAddress(record->address);
}

void Remove(const QString& settingsFolder) {
  const QString path = PathFor(settingsFolder);
  // A later copy on the same folder may have written its own since.
  const std::optional<Record> record = ReadRecord(path);
  if (record && record->pid == ::getpid()) QFile::remove(path);
}

}  // namespace vantora::control_address
