#pragma once

// Processor time of this process, one of its threads or another process,
// for the benchmarks that set the program beside a peer.

#include <QFile>
#include <QList>

#include <algorithm>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace vantora::bench {

// User+system seconds from a /proc stat file; 0 when it is gone.
inline double StatCpuSeconds(const QString& path) {
  QFile stat(path);
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QByteArray line = stat.readAll();
  // Fields after the command's closing parenthesis; utime and stime are 14 and 15.
  const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
  return (f.value(11).toDouble() + f.value(12).toDouble()) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// User+system seconds of process `pid` so far; 0 when it is gone.
inline double ProcessCpuSeconds(qint64 pid) { return StatCpuSeconds(QStringLiteral("/proc/%1/stat").arg(pid)); }

// User+system seconds of this process so far.
inline double OwnCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace vantora::bench
