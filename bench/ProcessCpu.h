#pragma once

// Processor time of this process, one of its threads or another process,
// for the benchmarks that set the program beside a peer.

#include <QDir>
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

// Seconds on a processor of one thread, from its schedstat file, counted by
// the scheduler to the nanosecond (the stat files count whole clock ticks,
// too coarse for a thread that runs a few milliseconds a second); 0 when it
// is gone.
inline double ScheduledSeconds(const QString& schedstat) {
  QFile file(schedstat);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  return file.readAll().split(' ').value(0).toDouble() / 1e9;
}

// Seconds on a processor of the live threads of process `pid`, to the
// nanosecond. A thread that ended takes its time with it: meant for peers
// whose threads live as long as they play.
inline double LiveThreadsSeconds(qint64 pid) {
  const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
  double seconds = 0;
  for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    seconds += ScheduledSeconds(tasks + QLatin1Char('/') + tid + QStringLiteral("/schedstat"));
  return seconds;
}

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
