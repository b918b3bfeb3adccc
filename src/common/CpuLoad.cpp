/*
 * Turns the cumulative counters of the cpu0 line in /proc/stat into a load percentage. Each sample
 * is parsed, compared with the one kept from the call before, and then replaces it, so one sampler
 * has to live across the calls.
 */
#include "common/CpuLoad.h"

#include <QFile>
#include <QList>

#include <cmath>

namespace vantora {

std::optional<CpuLoadSampler::Times> CpuLoadSampler::ParseFirstProcessor(const QByteArray& statText) {
  for (const QByteArray& line : statText.split('\n')) {
    if (!line.startsWith("cpu0 ")) continue;
    const QList<QByteArray> fields = line.simplified().split(' ');
    // user nice system idle iowait irq softirq steal ...
    if (fields.size() < 5) return std::nullopt;
    Times t;
    // Stops at field 8, steal, because the kernel already counts the guest fields after it in user
    // and nice.
    for (qsizetype i = 1; i < fields.size() && i <= 8; ++i) {
      bool ok = false;
      const quint64 v = fields[i].toULongLong(&ok);
      if (!ok) return std::nullopt;
      t.total += v;
      if (i != 4 && i != 5) t.busy += v;  // idle and iowait are not load
    }
    return t;
  }
  return std::nullopt;
}

int CpuLoadSampler::PercentBetween(const Times& earlier, const Times& later) {
  if (later.total <= earlier.total || later.busy < earlier.busy) return 0;
  // Busy up by 25 while total went up by 200 gives 12.5, which becomes 12.
  const double fraction = double(later.busy - earlier.busy) / double(later.total - earlier.total);
  return static_cast<int>(std::nearbyint(fraction * 100.0));  // the default mode rounds halves to even
}

std::optional<int> CpuLoadSampler::Sample() {
  QFile stat(QStringLiteral("/proc/stat"));
  if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
  const std::optional<Times> now = ParseFirstProcessor(stat.readAll());
  if (!now) return std::nullopt;
  std::optional<int> percent;
  if (previous_ && now->total > previous_->total) percent = PercentBetween(*previous_, *now);
  previous_ = now;
  return percent;
}

}  // namespace vantora
