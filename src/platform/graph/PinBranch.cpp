/*
 * Creates GStreamer elements and pads and manages the removable branches of a bin. A PinBranch
 * records the elements it adds and the pads it requests, so that Teardown can undo them. Callers
 * add and link elements, then call SyncStates to bring them to the bin's state. Tap starts a
 * branch at a tee with a queue, whose limits SetLive later adjusts.
 */
#include "platform/graph/PinBranch.h"

namespace vantora::detail {
namespace {

constexpr guint64 kLiveQueueTime = GST_SECOND;
// Three frames at 25 fps: enough to keep a branch's consumer busy, short
// enough that decoded pictures of a file do not pile up in memory.
constexpr guint64 kFileQueueTime = 120 * GST_MSECOND;

}  // namespace

gst::ElementRef MakeElement(const char* factory, const char* name) {
  return gst::ElementRef::Adopt(gst_element_factory_make(factory, name));
}

gst::PadRef AddGhostPad(GstElement* bin, const char* name, GstPadDirection direction, GstPad* target) {
  // With a target the ghost pad takes its direction from it; `direction` counts only without one.
  GstPad* ghost = target ? gst_ghost_pad_new(name, target) : gst_ghost_pad_new_no_target(name, direction);
  auto ref = gst::PadRef::Adopt(ghost);
  // Activated before it is added, since a pad joining a running element has to be able to pass
  // data.
  gst_pad_set_active(ghost, TRUE);
  gst_element_add_pad(bin, ghost);  // the bin takes a reference of its own
  return ref;
}

gst::ElementRef MakeBranchPoint(GstBin* bin, const char* name) {
  auto tee = MakeElement("tee", name);
  // Without this, a tee with no linked output returns a not-linked error upstream and stops the
  // stream.
  g_object_set(tee.get(), "allow-not-linked", TRUE, nullptr);
  gst_bin_add(bin, tee.get());
  return tee;
}

GstElement* PinBranch::Add(const char* factory, const char* name) {
  auto element = MakeElement(factory, name);
  if (!element) return nullptr;
  gst_bin_add(bin_, element.get());
  elements_.push_back(element);
  return element.get();
}

GstElement* PinBranch::Tap(GstElement* branchPoint) {
  GstElement* queue = Add("queue");
  // Bounded by time only, as for a live graph until the graph says otherwise.
  g_object_set(queue, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", kLiveQueueTime, nullptr);
  const gst::PadRef queueSink = gst::PadRef::Adopt(gst_element_get_static_pad(queue, "sink"));
  gst_pad_link(Request(branchPoint, "src_%u"), queueSink.get());
  queues_.push_back(queue);
  return queue;
}

GstPad* PinBranch::Request(GstElement* element, const char* padTemplate) {
  auto pad = gst::PadRef::Adopt(gst_element_request_pad_simple(element, padTemplate));
  GstPad* raw = pad.get();
  // The element is kept along with the pad, because releasing the pad needs both.
  if (raw) requests_.emplace_back(gst::ElementRef::Share(element), std::move(pad));
  return raw;
}

// Accepts unchecked results of Add: a null element fails the chain. Links made before a failure
// stay.
bool PinBranch::LinkChain(std::initializer_list<GstElement*> chain) {
  GstElement* previous = nullptr;
  for (GstElement* e : chain) {
    if (!e) return false;
    if (previous && !gst_element_link(previous, e)) return false;
    previous = e;
  }
  return true;
}

void PinBranch::SetLive(bool live) {
  // A live queue holds up to a second and, when full, drops its oldest data so the source never
  // waits. A file's queue blocks instead, so nothing is lost and reading slows to the consumer's
  // pace.
  for (GstElement* q : queues_)
    g_object_set(q, "leaky", live ? 2 : 0, "max-size-time", live ? kLiveQueueTime : kFileQueueTime, nullptr);
}

void PinBranch::SyncStates() {
  for (auto& e : elements_) gst_element_sync_state_with_parent(e.get());
}

// Requested pads are unlinked and released first, while their elements still exist. The lists end
// up empty, so a second call does nothing.
void PinBranch::Teardown() {
  for (auto& [element, pad] : requests_) {
    const gst::PadRef peer = gst::PadRef::Adopt(gst_pad_get_peer(pad.get()));
    if (peer) {
      // gst_pad_unlink takes the source pad first, and a requested pad may be on either side: a
      // tee's is a source, a multiplexer's a sink.
      if (GST_PAD_IS_SRC(pad.get())) gst_pad_unlink(pad.get(), peer.get());
      else gst_pad_unlink(peer.get(), pad.get());
    }
    gst_element_release_request_pad(element.get(), pad.get());
  }
  requests_.clear();
  queues_.clear();
  for (auto& e : elements_) {
    // An element has to be in the NULL state before its last reference goes, and outside the bin
    // nothing else would bring it there.
    gst_element_set_state(e.get(), GST_STATE_NULL);
    gst_bin_remove(bin_, e.get());
  }
  elements_.clear();
}

}  // namespace vantora::detail
