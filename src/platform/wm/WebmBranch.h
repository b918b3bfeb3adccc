#pragma once

#include <gst/gst.h>

#include <memory>

#include "platform/Result.h"
#include "platform/wm/WebmFanOut.h"

namespace vantora::wm {

// The writer's browser stream: VP8 video and Opus sound in live WebM,
// encoded from the writer's raw pictures and sound. It joins the writer's
// bin only while browsers watch, as the bin "WebM Branch", drawing from the
// writer's raw tees; its first picture is a key frame. What it makes goes
// to a fan-out, which the branch's sink holds for as long as it can call it.
// Lives on the GUI thread.
class WebmBranch {
 public:
  struct Settings {
    int videoBitrate = 400000;    // bit/s
    int keyFrameDistance = 50;    // pictures
    int audioBitrate = 64000;     // bit/s
  };
  explicit WebmBranch(std::shared_ptr<WebmFanOut> out);
  ~WebmBranch();
  WebmBranch(const WebmBranch&) = delete;
  WebmBranch& operator=(const WebmBranch&) = delete;

  // Adds the branch to `bin` (which holds the tees) in the bin's state and
  // links it to a new output of each tee given. A missing element fails the
  // join and leaves the bin as it was.
  MediaResult Join(GstBin* bin, GstElement* videoTee, GstElement* audioTee, const Settings& settings);
  // Unlinks the branch from the tees and takes it out of the bin; the tees
  // and what they feed run on undisturbed. The fan-out's stream ends.
  void Leave();
  bool Joined() const;

 private:
  struct Impl;
  std::shared_ptr<WebmFanOut> out_;
  std::unique_ptr<Impl> d_;
};

}  // namespace vantora::wm
