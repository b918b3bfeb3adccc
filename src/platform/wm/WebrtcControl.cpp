/*
 * Runs posted jobs and a periodic tick on one thread of its own. Post queues a job and wakes Loop;
 * Run also waits for it. The mutex guards the queue and the stop flag and is released while a job
 * or tick runs, so either may post more.
 */
#include "platform/wm/WebrtcControl.h"

#include <utility>

namespace vantora::wm {

WebrtcControl::WebrtcControl(std::function<void()> tick, std::chrono::milliseconds every)
    : tick_(std::move(tick)), every_(every), thread_([this] { Loop(); }) {}

WebrtcControl::~WebrtcControl() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void WebrtcControl::Post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
}

void WebrtcControl::Run(std::function<void()> job) {
  // On the control thread itself a wait would never end, as Loop could not reach the job.
  if (std::this_thread::get_id() == thread_.get_id()) {
    job();
    return;
  }
  std::mutex doneMutex;
  std::condition_variable doneWake;
  bool done = false;
  Post([&] {
    job();
    std::lock_guard lock(doneMutex);
    done = true;
    // Notified under the lock, so Run cannot return and destroy doneWake during the call.
    doneWake.notify_all();
  });
  std::unique_lock lock(doneMutex);
  doneWake.wait(lock, [&] { return done; });
}

void WebrtcControl::Loop() {
  auto nextTick = std::chrono::steady_clock::now() + every_;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait_until(lock, nextTick, [&] { return stopping_ || !jobs_.empty(); });
    if (!jobs_.empty()) {
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
      continue;
    }
    // Reached only with an empty queue, so jobs posted before the stop still run.
    if (stopping_) return;
    lock.unlock();
    tick_();
    lock.lock();
    nextTick = std::chrono::steady_clock::now() + every_;
  }
}

}  // namespace vantora::wm
