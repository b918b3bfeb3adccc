#pragma once

#include <chrono>
#include <functional>

namespace vantora::test {

// Runs the event loop until `condition` holds or the deadline passes; the
// result is the condition's last value. Tests wait on conditions, never sleep.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace vantora::test
