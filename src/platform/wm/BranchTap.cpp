/*
 * Hangs a branch on a GStreamer tee and takes it off again while the tee keeps running.
 * ParseBranchBin and AddBranchInput make a bin and its input pad; BranchTap::Link joins such a pad
 * to a new tee output and sets the probes, and Unlink undoes this. Buffers pass through
 * HandToBranch on the streaming thread, while Unlink waits in its caller's thread.
 */
#include "platform/wm/BranchTap.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "common/Log.h"

namespace vantora::wm {
namespace {

// How long a tee output may stay busy before the branch is cut off anyway.
constexpr auto kIdleWait = std::chrono::seconds(2);

// Shared by the waiting thread and the idle probe, which owns its copy.
struct Unlinking {
  std::mutex mutex;
  std::condition_variable done;
  bool unlinked = false;
};

// Runs at once in the adding thread if the pad is idle, otherwise later in the streaming thread.
// It unlinks before it sets the flag, so whoever sees the flag finds the pads apart.
GstPadProbeReturn UnlinkWhenIdle(GstPad* pad, GstPadProbeInfo*, gpointer data) {
  auto& state = **static_cast<std::shared_ptr<Unlinking>*>(data);
  if (const gst::PadRef peer = gst::PadRef::Adopt(gst_pad_get_peer(pad))) gst_pad_unlink(pad, peer.get());
  std::lock_guard lock(state.mutex);
  state.unlinked = true;
  state.done.notify_all();
  return GST_PAD_PROBE_OK;
}

void DropUnlinking(gpointer data) { delete static_cast<std::shared_ptr<Unlinking>*>(data); }

}  // namespace

GstPadProbeReturn SkipSerializedQuery(GstPad*, GstPadProbeInfo* info, gpointer) {
  // Caps queries are not serialized and pass, so formats can still be negotiated.
  return GST_QUERY_IS_SERIALIZED(GST_PAD_PROBE_INFO_QUERY(info)) ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

GstPadProbeReturn HandToBranch(GstPad* pad, GstPadProbeInfo* info, gpointer) {
  const gst::PadRef peer = gst::PadRef::Adopt(gst_pad_get_peer(pad));
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  // Takes the buffer out of the probe's hands: gst_pad_chain consumes it, and HANDLED tells
  // GStreamer not to pass it on itself.
  GST_PAD_PROBE_INFO_DATA(info) = nullptr;
  if (peer) {
    gst_pad_chain(peer.get(), buffer);
  } else {
    gst::BufferPtr dropped(buffer);
  }
  GST_PAD_PROBE_INFO_FLOW_RETURN(info) = GST_FLOW_OK;
  return GST_PAD_PROBE_HANDLED;
}

gst::ElementRef ParseBranchBin(const std::string& description, const char* name, const QString& what) {
  GError* raw = nullptr;
  GstElement* parsed = gst_parse_bin_from_description(description.c_str(), FALSE, &raw);
  const gst::ErrorPtr error(raw);
  // Owned from here on, also when the description failed half-way.
  gst::ElementRef bin = gst::ElementRef::Adopt(parsed ? GST_ELEMENT(gst_object_ref_sink(parsed)) : nullptr);
  // The parser can return an element together with an error; that counts as a failure too.
  if (!bin || error) {
    WriteLog(QStringLiteral("Err - %1 could not be built: ").arg(what) +
             QString::fromUtf8(error ? error->message : "unknown error"));
    return {};
  }
  gst_object_set_name(GST_OBJECT(bin.get()), name);
  return bin;
}

GstPad* AddBranchInput(GstElement* bin, const char* name) {
  const gst::ElementRef element = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(bin), name));
  const gst::PadRef target = gst::PadRef::Adopt(element ? gst_element_get_static_pad(element.get(), "sink") : nullptr);
  if (!target) return nullptr;
  GstPad* ghost = gst_ghost_pad_new(name, target.get());
  gst_element_add_pad(bin, ghost);
  return ghost;
}

BranchTap::~BranchTap() { Unlink(); }

MediaResult BranchTap::Link(GstElement* tee, GstPad* input) {
  Unlink();
  if (!tee || !input) return hr::E_POINTER;
  gst::PadRef out = gst::PadRef::Adopt(gst_element_request_pad_simple(tee, "src_%u"));
  if (!out) return hr::VFW_E_CANNOT_CONNECT;
  // Set before linking, so the first query over the link already meets it.
  probes_.push_back(gst::PadProbe::Add(input, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, SkipSerializedQuery, nullptr));
  if (gst_pad_link(out.get(), input) != GST_PAD_LINK_OK) {
    probes_.clear();
    gst_element_release_request_pad(tee, out.get());
    return hr::VFW_E_CANNOT_CONNECT;
  }
  probes_.push_back(gst::PadProbe::Add(out.get(), GST_PAD_PROBE_TYPE_BUFFER, HandToBranch, nullptr));
  // Stored only on success: Unlink takes a set out_ as the sign that there is something to undo.
  tee_ = gst::ElementRef::Share(tee);
  out_ = std::move(out);
  return hr::S_OK;
}

void BranchTap::Unlink() {
  if (!out_) return;
  auto state = std::make_shared<Unlinking>();
  gst::PadProbe idle = gst::PadProbe::AddOwning(out_.get(), GST_PAD_PROBE_TYPE_IDLE, UnlinkWhenIdle,
                                                new std::shared_ptr<Unlinking>(state), DropUnlinking);
  {
    // Locked only after the probe is added, because the probe may run inside that call and takes
    // the same mutex. If it did, the flag is already set and the wait ends at once.
    std::unique_lock lock(state->mutex);
    state->done.wait_for(lock, kIdleWait, [&] { return state->unlinked; });
  }
  idle.remove();
  probes_.clear();
  // Finds a peer only when the wait ran out before the probe could unlink.
  if (const gst::PadRef peer = gst::PadRef::Adopt(gst_pad_get_peer(out_.get()))) gst_pad_unlink(out_.get(), peer.get());
  gst_element_release_request_pad(tee_.get(), out_.get());
  out_.reset();
  tee_.reset();
}

}  // namespace vantora::wm
