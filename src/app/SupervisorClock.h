#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace vantora {

// The supervisor's sense of time: how long since the run began, and a tick
// once a second while it watches. Tests turn it by hand.
class SupervisorClock {
 public:
  virtual ~SupervisorClock() = default;
  virtual qint64 NowMs() const = 0;
  virtual void StartTicking(std::function<void()> tick) = 0;
  virtual void StopTicking() = 0;
};

class SteadySupervisorClock final : public SupervisorClock {
 public:
  SteadySupervisorClock();
  qint64 NowMs() const override { return elapsed_.elapsed(); }
  void StartTicking(std::function<void()> tick) override;
  void StopTicking() override { timer_.stop(); }

 private:
  QElapsedTimer elapsed_;
  QTimer timer_;
  std::function<void()> tick_;
};

}  // namespace vantora
