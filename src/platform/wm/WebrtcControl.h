#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vantora::wm {

// The one thread that changes the WebRTC part of a writer's pipeline: jobs
// run in the order posted, and a tick runs between them at a steady pace.
class WebrtcControl {
 public:
  WebrtcControl(std::function<void()> tick, std::chrono::milliseconds every);
  // Runs the jobs posted so far, then stops.
  ~WebrtcControl();
  WebrtcControl(const WebrtcControl&) = delete;
  WebrtcControl& operator=(const WebrtcControl&) = delete;

  void Post(std::function<void()> job);
  // Posts `job` and returns once it has run.
  void Run(std::function<void()> job);

 private:
  void Loop();

  std::function<void()> tick_;
  std::chrono::milliseconds every_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vantora::wm
