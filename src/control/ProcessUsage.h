#pragma once

#include <optional>

namespace vantora {

// This process's use of the machine, as the kernel counts it.
struct ProcessUsage {
  double cpuSeconds = 0;       // user and system time
  double residentBytes = 0;
  double virtualBytes = 0;
  double startTimeSeconds = 0;  // since the epoch
};

// Nothing when /proc cannot be read.
std::optional<ProcessUsage> ReadProcessUsage();

}  // namespace vantora
