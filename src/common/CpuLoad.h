#pragma once

#include <QByteArray>

#include <optional>

namespace vantora {

// Load of the first processor between two samples of /proc/stat.
class CpuLoadSampler {
 public:
  struct Times {
    quint64 busy = 0;
    quint64 total = 0;
  };

  // Percentage 0..100 since the previous sample, rounded half to even; the
  // first sample, or one without progress, gives nothing.
  std::optional<int> Sample();

  static std::optional<Times> ParseFirstProcessor(const QByteArray& statText);
  static int PercentBetween(const Times& earlier, const Times& later);

 private:
  std::optional<Times> previous_;
};

}  // namespace vantora
