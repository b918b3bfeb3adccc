#pragma once

// Processor time of another process, for the benchmarks that run a peer
// beside the program.

#include <QFile>
#include <QList>

#include <unistd.h>

namespace vantora::bench {

// User+system seconds of process `pid` so far; 0 when it is gone.
inline double ProcessCpuSeconds(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QByteArray line = stat.readAll();
  // Fields after the command's closing parenthesis; utime and stime are 14 and 15.
  const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
  return (f.value(11).toDouble() + f.value(12).toDouble()) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace vantora::bench
