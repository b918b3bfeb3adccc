#pragma once

#include <gst/gst.h>

#include <memory>
#include <vector>

#include "platform/GstHandles.h"
#include "platform/Result.h"
#include "platform/wm/WMProfile.h"
#include "platform/wm/WriterCounters.h"

namespace vantora::wm {

// The writer's encoding: from the bin's "video" and "audio" pads through
// conversion to the profile's format and the encoders into tees, one for the
// encoded pictures and one for the sound, that the outputs draw from. A tee
// on the raw pictures and sound in front of each encoder serves outputs
// that encode on their own. A pad the profile has no stream for drops its
// input. Lives on the GUI thread.
class EncoderChains {
 public:
  // Builds the chains into `bin` (which must be stopped and empty); the
  // first missing element or failed link is logged and returned.
  MediaResult Build(GstBin* bin, const WMProfile& profile, const std::shared_ptr<WriterCounters>& counters);
  // Takes every element out of `bin` and forgets the tees.
  void Clear(GstBin* bin);
  // The encoders' input queues absorb a live source's hiccups; a file's are
  // kept short.
  void SetLiveInput(bool live);

  GstElement* VideoTee() const { return videoTee_; }
  GstElement* AudioTee() const { return audioTee_; }
  GstElement* RawVideoTee() const { return rawVideoTee_; }
  GstElement* RawAudioTee() const { return rawAudioTee_; }

 private:
  GstElement* videoTee_ = nullptr;
  GstElement* audioTee_ = nullptr;
  GstElement* rawVideoTee_ = nullptr;
  GstElement* rawAudioTee_ = nullptr;
  std::vector<GstElement*> inputQueues_;
  bool liveInput_ = true;
  std::vector<gst::PadProbe> probes_;
};

}  // namespace vantora::wm
