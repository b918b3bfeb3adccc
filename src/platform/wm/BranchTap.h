#pragma once

#include <gst/gst.h>

#include <QString>

#include <string>
#include <vector>

#include "platform/GstHandles.h"
#include "platform/Result.h"

namespace vantora::wm {

// The two probes of a branch's hold on a tee, for a branch that links its
// own pads. On the branch's input: serialized queries from the writer's
// chains (the tee forwards allocation queries to every output) are not
// answered, since a leaky queue can drop one and leave the writer's thread
// waiting. On the tee's output: the buffer is handed to the branch and the
// tee told it went well, so whatever becomes of the branch (a format its
// muxer refuses, a flush) its flow result never reaches the writer's source.
GstPadProbeReturn SkipSerializedQuery(GstPad* pad, GstPadProbeInfo* info, gpointer data);
GstPadProbeReturn HandToBranch(GstPad* pad, GstPadProbeInfo* info, gpointer data);

// A branch's bin made from a pipeline description and named `name`; on
// failure it logs "Err - <what> could not be built: <reason>" and is null.
gst::ElementRef ParseBranchBin(const std::string& description, const char* name, const QString& what);
// Gives `bin` an input pad `name` that leads to its element of that name
// (the queue an input starts at); the pad, owned by the bin.
GstPad* AddBranchInput(GstElement* bin, const char* name);

// A branch's hold on a tee of the writer: a new output of the tee linked
// to the branch's input. The tee never hears the branch's flow result and
// the writer's serialized queries never wait on the branch, so a branch
// that stops or fails never holds what else the tee feeds. The branch
// leaves through an idle probe, between two buffers. Changed from one
// thread only.
class BranchTap {
 public:
  BranchTap() = default;
  ~BranchTap();
  BranchTap(const BranchTap&) = delete;
  BranchTap& operator=(const BranchTap&) = delete;

  // `input` must be in a running element: a branch that still flushes
  // would hand the tee an error.
  MediaResult Link(GstElement* tee, GstPad* input);
  void Unlink();

 private:
  gst::ElementRef tee_;
  gst::PadRef out_;
  std::vector<gst::PadProbe> probes_;
};

}  // namespace vantora::wm
