/*
 * Measures time from construction and runs one callback about every second; StartTicking stores it
 * before starting the timer, because the timeout calls it unchecked.
 */
#include "app/SupervisorClock.h"

namespace vantora {

SteadySupervisorClock::SteadySupervisorClock() {
  elapsed_.start();
  timer_.setInterval(1000);
  QObject::connect(&timer_, &QTimer::timeout, [this] { tick_(); });
}

void SteadySupervisorClock::StartTicking(std::function<void()> tick) {
  tick_ = std::move(tick);
  timer_.start();
}

}  // namespace vantora
