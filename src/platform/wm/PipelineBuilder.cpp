/*
 * Assembles GStreamer elements into a bin and later takes such elements out again. A build is a
 * run of steps that share one result: each step checks it first, and a failing step logs its
 * message and stores its code through Fail. Callers can therefore chain calls and test the result
 * once at the end. Elements enter the added list only after the bin took them, and RemoveElements
 * undoes a list of that kind.
 */
#include "platform/wm/PipelineBuilder.h"

#include "common/Log.h"

namespace vantora::wm {
namespace {

QString FactoryOf(GstElement* element) {
  GstElementFactory* factory = gst_element_get_factory(element);
  return QString::fromUtf8(factory ? GST_OBJECT_NAME(factory) : GST_OBJECT_NAME(element));
}

}  // namespace

GstElement* PipelineBuilder::Add(const char* factory) {
  if (!Ok()) return nullptr;
  const gst::ElementRef element = gst::ElementRef::Adopt(gst_element_factory_make(factory, nullptr));
  if (!element) return Fail(hr::REGDB_E_CLASSNOTREG, QStringLiteral("Err - Missing GStreamer element: ") + factory);
  if (!gst_bin_add(bin_, element.get()))
    return Fail(hr::E_FAIL, QStringLiteral("Err - ASF writer could not take the element ") + factory);
  added_.push_back(element);
  return element.get();
}

GstElement* PipelineBuilder::AddQueue(guint64 maxTime) {
  GstElement* q = Add("queue");
  // Zero switches a limit off, leaving time (in nanoseconds) as the one bound. The varargs call
  // needs the exact widths: 0u for the guint properties, guint64 for the time.
  if (q) g_object_set(q, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", maxTime, nullptr);
  return q;
}

bool PipelineBuilder::Link(GstElement* from, GstElement* to, const char* fromPad, const char* toPad) {
  // A null element from an earlier failed Add ends here quietly, so the first failure's message
  // and code stand.
  if (!Ok() || !from || !to) return false;
  if (gst_element_link_pads(from, fromPad, to, toPad)) return true;
  Fail(hr::VFW_E_CANNOT_CONNECT,
       QStringLiteral("Err - ASF writer could not link %1 to %2").arg(FactoryOf(from), FactoryOf(to)));
  return false;
}

bool PipelineBuilder::LinkChain(std::initializer_list<GstElement*> chain) {
  GstElement* previous = nullptr;
  for (GstElement* e : chain) {
    if (previous && !Link(previous, e)) return false;
    previous = e;
  }
  return Ok();
}

bool PipelineBuilder::Target(const char* ghostName, GstPad* target) {
  if (!Ok()) return false;
  gst::PadRef ghost = gst::PadRef::Adopt(gst_element_get_static_pad(GST_ELEMENT(bin_), ghostName));
  if (ghost && target && gst_ghost_pad_set_target(GST_GHOST_PAD(ghost.get()), target)) return true;
  Fail(hr::VFW_E_CANNOT_CONNECT, QStringLiteral("Err - ASF writer could not route its input ") + ghostName);
  return false;
}

GstElement* PipelineBuilder::Fail(MediaResult result, const QString& message) {
  WriteLog(message);
  result_ = result;
  return nullptr;
}

// Finds only a pad that already exists under the name "sink"; a muxer's request pads are not found
// this way.
gst::PadRef SinkPadOf(GstElement* element) { return gst::PadRef::Adopt(gst_element_get_static_pad(element, "sink")); }

void RemoveElements(GstBin* bin, std::vector<gst::ElementRef>& elements) {
  for (const gst::ElementRef& e : elements) {
    gst_element_set_state(e.get(), GST_STATE_NULL);
    for (GList* l = GST_ELEMENT(e.get())->sinkpads; l; l = l->next) {
      const gst::PadRef peer = gst::PadRef::Adopt(gst_pad_get_peer(GST_PAD(l->data)));
      const gst::ElementRef owner = peer ? gst::ElementRef::Adopt(gst_pad_get_parent_element(peer.get())) : nullptr;
      GstPadTemplate* from = peer ? GST_PAD_PAD_TEMPLATE(peer.get()) : nullptr;
      // Only request pads, such as a tee's, must be handed back to their owner. An always pad,
      // such as a queue's source, is skipped, and gst_bin_remove unlinks it.
      if (!owner || !from || GST_PAD_TEMPLATE_PRESENCE(from) != GST_PAD_REQUEST) continue;
      gst_pad_unlink(peer.get(), GST_PAD(l->data));
      gst_element_release_request_pad(owner.get(), peer.get());
    }
    if (bin) gst_bin_remove(bin, e.get());
  }
  elements.clear();
}

}  // namespace vantora::wm
