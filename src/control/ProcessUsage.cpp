#include "control/ProcessUsage.h"

#include <QFile>
#include <QList>

#include <unistd.h>

namespace vantora {
namespace {

QByteArray ReadProcFile(const char* path) {
  QFile file(QString::fromLatin1(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Seconds since the epoch at boot, from /proc/stat's "btime".
double BootTime() {
  for (const QByteArray& line : ReadProcFile("/proc/stat").split('\n'))
    if (line.startsWith("btime ")) return line.mid(6).trimmed().toDouble();
  return 0;
}

}  // namespace

std::optional<ProcessUsage> ReadProcessUsage() {
  const QByteArray stat = ReadProcFile("/proc/self/stat");
  const QList<QByteArray> statm = ReadProcFile("/proc/self/statm").split(' ');
  // The command name may hold spaces: fields count from after its ')'.
  const qsizetype close = stat.lastIndexOf(')');
  if (close < 0 || statm.size() < 2) return std::nullopt;
  const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
  // Field 3 of the list is the state; utime, stime and starttime are the
  // 14th, 15th and 22nd of the whole line.
  if (fields.size() < 20) return std::nullopt;
  const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
  const double page = static_cast<double>(::sysconf(_SC_PAGESIZE));
  ProcessUsage usage;
  usage.cpuSeconds = (fields[11].toDouble() + fields[12].toDouble()) / tick;
  usage.startTimeSeconds = BootTime() + fields[19].toDouble() / tick;
  usage.virtualBytes = statm[0].toDouble() * page;
  usage.residentBytes = statm[1].toDouble() * page;
  return usage;
}

}  // namespace vantora
