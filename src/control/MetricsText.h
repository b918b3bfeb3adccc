#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

#include "control/ProcessUsage.h"
#include "control/SourceStatus.h"

namespace vantora {

// The Prometheus text exposition (format 0.0.4) of the sources and the
// process: viewer gauges by protocol, byte, stall, restart and encoder
// counters per source, the process's CPU time and memory.
QByteArray MetricsText(const std::vector<SourceStatus>& sources, const std::optional<ProcessUsage>& process,
                       double uptimeSeconds);

inline constexpr char kMetricsContentType[] = "text/plain; version=0.0.4; charset=utf-8";

}  // namespace vantora
