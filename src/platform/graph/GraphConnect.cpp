// Joining and separating pins, rendering and file sources of Graph.

#include <set>

#include "platform/graph/AudioRenderer.h"
#include "platform/graph/Converters.h"
#include "platform/graph/FileSource.h"
#include "platform/graph/Graph.h"
#include "platform/graph/GstParts.h"
#include "platform/graph/VideoRenderer.h"

namespace vantora {
namespace {

const GstCaps* CapsOf(const Pin& pin) { return pin.Pad().caps.get(); }

// Returns null when the filter has no pin facing that way. Link dereferences both of its pins
// unchecked, so a filter passed to ConnectThrough must have an input and an output pin.
PinPtr FirstPin(const Filter& filter, PinDirection direction) {
  for (const PinPtr& p : filter.Pins())
    if (p->Direction() == direction) return p;
  return nullptr;
}

}  // namespace

// Makes the raw join after the callers' checks. Both filters prepare first because a pin may have
// no real pad behind it until then: LiveSource builds its branch in PrepareConnect. Each filter
// already prepared is told PinDisconnected when a later step fails, so that handler must also cope
// with a pin that never got a peer.
MediaResult Graph::Link(const PinPtr& out, const PinPtr& in) {
  FilterPtr outFilter = out->Owner();
  FilterPtr inFilter = in->Owner();
  MediaResult result = outFilter->PrepareConnect(*out);
  if (Failed(result)) return result;
  result = inFilter->PrepareConnect(*in);
  if (Failed(result)) {
    outFilter->PinDisconnected(*out);
    return result;
  }
  const GstPadLinkReturn link = gst_pad_link(out->Pad().pad.get(), in->Pad().pad.get());
  if (GST_PAD_LINK_FAILED(link)) {
    outFilter->PinDisconnected(*out);
    inFilter->PinDisconnected(*in);
    return link == GST_PAD_LINK_NOFORMAT ? hr::VFW_E_NO_ACCEPTABLE_TYPES : hr::VFW_E_CANNOT_CONNECT;
  }
  // Both peers are set before either filter is notified, so a handler finds the connection
  // complete from both ends.
  out->SetPeer(in);
  in->SetPeer(out);
  outFilter->PinConnected(*out);
  inFilter->PinConnected(*in);
  return hr::S_OK;
}

MediaResult Graph::Connect(const PinPtr& out, const PinPtr& in) {
  if (!out || !in) return hr::E_POINTER;
  if (out->Direction() != PinDirection::Output || in->Direction() != PinDirection::Input)
    return hr::VFW_E_INVALID_DIRECTION;
  FilterPtr outFilter = out->Owner();
  FilterPtr inFilter = in->Owner();
  if (!outFilter || !inFilter || outFilter->GraphOwner() != this || inFilter->GraphOwner() != this)
    return hr::VFW_E_NOT_IN_GRAPH;
  if (out->IsConnected() || in->IsConnected()) return hr::VFW_E_ALREADY_CONNECTED;
  if (!Editable()) return hr::VFW_E_NOT_STOPPED;
  // Pins without caps are planned as Direct, which leaves the decision to gst_pad_link inside
  // Link.
  const detail::JoinPlan plan = detail::PlanJoin(CapsOf(*out), CapsOf(*in));
  if (plan == detail::JoinPlan::Direct) return Link(out, in);
  if (plan == detail::JoinPlan::Impossible) return hr::VFW_E_CANNOT_CONNECT;
  return ConnectThrough(out, in, detail::MakeJoinFilter(plan));
}

// Calls Link rather than Connect for both halves, so no further converter is planned around this
// one. If only the second half fails, the first is still joined when RemoveFilter takes the
// converter out. The caller sees one error code whichever step failed.
MediaResult Graph::ConnectThrough(const PinPtr& out, const PinPtr& in, FilterPtr converter) {
  if (!converter || Failed(AddFilter(converter, converter->DefaultName()))) return hr::VFW_E_CANNOT_CONNECT;
  MediaResult result = Link(out, FirstPin(*converter, PinDirection::Input));
  if (Succeeded(result)) result = Link(FirstPin(*converter, PinDirection::Output), in);
  if (Succeeded(result)) return hr::S_OK;
  RemoveFilter(converter);
  return hr::VFW_E_CANNOT_CONNECT;
}

// Walks from `of` against the data flow, through connected input pins. The `seen` set stops
// repeated visits where branches split and meet again. `of` itself is not compared at the start,
// so RenderInGraph tests the owner separately.
bool Graph::IsUpstreamOf(const FilterPtr& candidate, const FilterPtr& of) const {
  std::vector<FilterPtr> pending{of};
  std::set<Filter*> seen;
  while (!pending.empty()) {
    FilterPtr f = pending.back();
    pending.pop_back();
    if (!seen.insert(f.get()).second) continue;
    for (const PinPtr& p : f->Pins()) {
      PinPtr peer = p->Direction() == PinDirection::Input ? p->ConnectedTo() : nullptr;
      FilterPtr up = peer ? peer->Owner() : nullptr;
      if (!up) continue;
      if (up == candidate) return true;
      pending.push_back(up);
    }
  }
  return false;
}

MediaResult Graph::RenderInGraph(const PinPtr& out) {
  const FilterPtr owner = out->Owner();
  // Iterates over a copy because Connect may add a converter, and the nested Render a renderer, to
  // filters_. Skipping the owner and everything upstream of it keeps the graph free of loops.
  for (const FilterPtr& candidate : std::vector<FilterPtr>(filters_)) {
    if (candidate == owner || IsUpstreamOf(candidate, owner)) continue;
    std::vector<PinPtr> freeOutputs;
    for (const PinPtr& p : candidate->Pins())
      if (p->Direction() == PinDirection::Output && !p->IsConnected()) freeOutputs.push_back(p);
    for (const PinPtr& in : std::vector<PinPtr>(candidate->Pins())) {
      if (in->Direction() != PinDirection::Input || in->IsConnected()) continue;
      // Differing major types rule a pin out only when both are known. A Stream output is still
      // tried, because PlanJoin can put a decoder between it and a raw video or audio input.
      if (in->Major() != MajorType::Any && out->Major() != MajorType::Any && in->Major() != out->Major() &&
          out->Major() != MajorType::Stream)
        continue;
      if (Failed(Connect(out, in))) continue;
      // An intermediate filter (a tee) is rendered on from the outputs it
      // had before this connection.
      MediaResult result = hr::S_OK;
      // VFW_S_PARTIAL_RENDER is a success code: with two free outputs of which one fails, the join
      // to this filter stays and Render does not go on to a default renderer.
      for (const PinPtr& next : freeOutputs)
        if (!next->IsConnected() && Failed(Render(next))) result = hr::VFW_S_PARTIAL_RENDER;
      return result;
    }
  }
  return hr::VFW_E_CANNOT_RENDER;
}

MediaResult Graph::Render(const PinPtr& out) {
  if (!out) return hr::E_POINTER;
  if (out->Direction() != PinDirection::Output) return hr::VFW_E_INVALID_DIRECTION;
  FilterPtr owner = out->Owner();
  if (!owner || owner->GraphOwner() != this) return hr::VFW_E_NOT_IN_GRAPH;
  if (out->IsConnected()) return hr::VFW_E_ALREADY_CONNECTED;
  if (!Editable()) return hr::VFW_E_NOT_STOPPED;
  const MediaResult inGraph = RenderInGraph(out);
  if (Succeeded(inGraph)) return inGraph;
  FilterPtr renderer;
  // Only video and audio have a default renderer; Stream and Any outputs that found no place in
  // the graph end as VFW_E_CANNOT_RENDER.
  if (out->Major() == MajorType::Video) renderer = VideoRenderer::Create();
  else if (out->Major() == MajorType::Audio) renderer = MakeFilter<detail::AudioRenderer>();
  if (!renderer) return hr::VFW_E_CANNOT_RENDER;
  if (Failed(AddFilter(renderer, renderer->DefaultName()))) return hr::VFW_E_CANNOT_RENDER;
  if (Succeeded(Connect(out, FirstPin(*renderer, PinDirection::Input)))) return hr::S_OK;
  RemoveFilter(renderer);
  return hr::VFW_E_CANNOT_RENDER;
}

// The caller's pointer is filled only once the source is in the graph, so it is null after any
// failure. An empty name falls back to the file name.
MediaResult Graph::AddSourceFilter(const QString& fileName, const QString& name, FilterPtr& filter) {
  filter.reset();
  if (!active_) return hr::VFW_E_WRONG_STATE;
  FilterPtr source;
  const MediaResult created = detail::CreateFileSource(fileName, source);
  if (Failed(created)) return created;
  const MediaResult added = AddFilter(source, name.isEmpty() ? fileName : name);
  if (Failed(added)) return added;
  filter = source;
  return hr::S_OK;
}

MediaResult Graph::RenderFile(const QString& fileName) {
  FilterPtr source;
  const MediaResult added = AddSourceFilter(fileName, fileName, source);
  if (Failed(added)) return added;
  int rendered = 0;
  int failed = 0;
  // A pin that Render reports as partial counts as rendered. One video pin rendered and one audio
  // pin failed give VFW_S_PARTIAL_RENDER; no output pins at all give VFW_E_CANNOT_RENDER. The
  // source filter is left in the graph in each case.
  for (const PinPtr& pin : std::vector<PinPtr>(source->Pins()))
    if (pin->Direction() == PinDirection::Output) Succeeded(Render(pin)) ? ++rendered : ++failed;
  if (rendered == 0) return hr::VFW_E_CANNOT_RENDER;
  return failed == 0 ? hr::S_OK : hr::VFW_S_PARTIAL_RENDER;
}

MediaResult Graph::Disconnect(const PinPtr& pin) {
  if (!pin) return hr::E_POINTER;
  PinPtr peer = pin->ConnectedTo();
  if (!peer) return hr::S_FALSE;
  if (!Editable()) return hr::VFW_E_NOT_STOPPED;
  // gst_pad_unlink wants the source pad first, so the two ends are sorted whichever one the caller
  // passed.
  const PinPtr out = pin->Direction() == PinDirection::Output ? pin : peer;
  const PinPtr in = out == pin ? peer : pin;
  gst_pad_unlink(out->Pad().pad.get(), in->Pad().pad.get());
  // Pads and peers are separated before the filters hear of it, since PinDisconnected may destroy
  // the elements behind a pin, as LiveSource does with its branch.
  out->SetPeer(nullptr);
  in->SetPeer(nullptr);
  if (FilterPtr f = out->Owner()) f->PinDisconnected(*out);
  if (FilterPtr f = in->Owner()) f->PinDisconnected(*in);
  return hr::S_OK;
}

}  // namespace vantora
