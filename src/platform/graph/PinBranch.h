#pragma once

// Elements a filter builds inside its bin for one connected pin, and takes
// away again when the pin is disconnected, so unconnected pins cost nothing
// and never push into an unlinked pad.

#include <gst/gst.h>

#include <vector>

#include "platform/GstHandles.h"

namespace vantora::detail {

// A framework element by factory name; empty when the plugin is missing.
gst::ElementRef MakeElement(const char* factory, const char* name = nullptr);

// A ghost pad on the bin, pointing at `target` (or at nothing yet).
gst::PadRef AddGhostPad(GstElement* bin, const char* name, GstPadDirection direction, GstPad* target);

// A tee that lets a source run with none, one or many branches.
gst::ElementRef MakeBranchPoint(GstBin* bin, const char* name);

class PinBranch {
 public:
  explicit PinBranch(GstBin* bin) : bin_(bin) {}
  PinBranch(const PinBranch&) = delete;
  PinBranch& operator=(const PinBranch&) = delete;
  ~PinBranch() { Teardown(); }

  // A new element inside the bin, owned by this branch; null when missing.
  GstElement* Add(const char* factory, const char* name = nullptr);
  // A bounded queue fed by a new output of the branch point.
  GstElement* Tap(GstElement* branchPoint);
  // A request pad of an element outside the branch (a muxer), released again
  // with the branch.
  GstPad* Request(GstElement* element, const char* padTemplate);
  // Links the chain in order; false when a link fails.
  static bool LinkChain(std::initializer_list<GstElement*> chain);
  // Live data a branch cannot take in time is dropped, oldest first, and a
  // second of it absorbs a slow consumer's jitter. A file waits instead: a
  // few frames keep the branches apart, and the sinks that wait on the
  // clock pace the file through short queues rather than long ones.
  void SetLive(bool live);
  void SyncStates();
  // Removes every element and releases the branch points' outputs.
  void Teardown();
  bool Empty() const { return elements_.empty(); }

 private:
  GstBin* bin_;
  std::vector<gst::ElementRef> elements_;
  std::vector<std::pair<gst::ElementRef, gst::PadRef>> requests_;
  std::vector<GstElement*> queues_;
};

}  // namespace vantora::detail
