/*
 * Finds pins, walks the connections around a filter and renders streams, all on the one graph the
 * builder refers to. SearchOrder supplies the list of filters that FindInterface queries in turn,
 * built from breadth-first walks up and down the connections. RenderStream collects free output
 * pins and tries them one by one through RenderFromPin, which connects by way of ConnectToFilter
 * or leaves the choice to Graph::Render. Searching upstream can itself change the graph, because
 * companion filters are added on the way.
 */
#include "platform/graph/CaptureGraphBuilder.h"

#include <set>

#include "platform/graph/Graph.h"

namespace vantora {
namespace {

bool Matches(const Pin& pin, PinDirection direction, const PinCategory& category, MajorType type) {
  return pin.Direction() == direction && (category.isNull() || pin.Category() == category) &&
         MajorTypeMatches(type, pin.Major());
}

}  // namespace

MediaResult CaptureGraphBuilder::FindPin(const FilterPtr& filter, PinDirection direction, const PinCategory& category,
                                     MajorType type, bool unconnectedOnly, int index, PinPtr& pin) const {
  // Cleared first, so the caller holds no stale pin after a failure.
  pin.reset();
  if (!filter) return hr::E_POINTER;
  for (const PinPtr& p : filter->Pins()) {
    if (!Matches(*p, direction, category, type) || (unconnectedOnly && p->IsConnected())) continue;
    // Only matching pins count down the index: with index 1 the first match lowers it to 0 and the
    // second is returned. A negative index finds nothing.
    if (index-- == 0) {
      pin = p;
      return hr::S_OK;
    }
  }
  return hr::E_FAIL;
}

// Walks level by level, so nearer filters come first; the starting filter is not in the result.
std::vector<FilterPtr> CaptureGraphBuilder::Upstream(const FilterPtr& filter) {
  std::vector<FilterPtr> order;
  // Holding the start from the outset keeps it out of the result and ends the walk when
  // connections or companions lead back to a filter already met.
  std::set<Filter*> seen{filter.get()};
  std::vector<FilterPtr> level{filter};
  while (!level.empty()) {
    std::vector<FilterPtr> next;
    for (const FilterPtr& f : level) {
      // Companions are queued before the connected filters of the same filter, so an interface
      // that both offer is found on the companion.
      for (const FilterPtr& companion : f->UpstreamCompanions()) {
        // A companion joins the graph the first time it is looked for.
        if (!companion->GraphOwner()) graph_.AddFilter(companion, companion->DefaultName());
        // Being queued, a companion is itself examined in the next round, and its own companions
        // and input connections are followed too.
        if (seen.insert(companion.get()).second) next.push_back(companion);
      }
      for (const PinPtr& p : f->Pins()) {
        PinPtr peer = p->Direction() == PinDirection::Input ? p->ConnectedTo() : nullptr;
        FilterPtr up = peer ? peer->Owner() : nullptr;
        if (up && seen.insert(up.get()).second) next.push_back(up);
      }
    }
    order.insert(order.end(), next.begin(), next.end());
    level = std::move(next);
  }
  return order;
}

// The mirror of Upstream along output connections. It has no companions to add and leaves the
// graph as it is.
std::vector<FilterPtr> CaptureGraphBuilder::Downstream(const FilterPtr& filter) const {
  std::vector<FilterPtr> order;
  std::set<Filter*> seen{filter.get()};
  std::vector<FilterPtr> level{filter};
  while (!level.empty()) {
    std::vector<FilterPtr> next;
    for (const FilterPtr& f : level)
      for (const PinPtr& p : f->Pins()) {
        PinPtr peer = p->Direction() == PinDirection::Output ? p->ConnectedTo() : nullptr;
        FilterPtr down = peer ? peer->Owner() : nullptr;
        if (down && seen.insert(down.get()).second) next.push_back(down);
      }
    order.insert(order.end(), next.begin(), next.end());
    level = std::move(next);
  }
  return order;
}

std::vector<FilterPtr> CaptureGraphBuilder::SearchOrder(SearchDirection direction, const FilterPtr& filter) {
  if (!filter) return {};
  switch (direction) {
    case SearchDirection::UpstreamOnly: return Upstream(filter);
    case SearchDirection::DownstreamOnly: return Downstream(filter);
    case SearchDirection::SelfAndNeighbours: break;
  }
  // The whole list is built before anything is queried, so upstream companions join the graph even
  // if the filter itself offers the interface.
  std::vector<FilterPtr> order{filter};
  for (const FilterPtr& f : Downstream(filter)) order.push_back(f);
  for (const FilterPtr& f : Upstream(filter)) order.push_back(f);
  return order;
}

MediaResult CaptureGraphBuilder::ConnectToFilter(const PinPtr& out, const FilterPtr& filter) {
  // This is the answer when the filter has no free input pin at all; otherwise the result of the
  // last attempt is returned.
  MediaResult result = hr::VFW_E_CANNOT_CONNECT;
  // The loop runs over a copy of the pin list, so it stays valid if connecting changes the
  // filter's pins.
  for (const PinPtr& in : std::vector<PinPtr>(filter->Pins())) {
    if (in->Direction() != PinDirection::Input || in->IsConnected()) continue;
    result = graph_.Connect(out, in);
    if (Succeeded(result)) return result;
  }
  return result;
}

MediaResult CaptureGraphBuilder::RenderFromPin(const PinPtr& out, const FilterPtr& intermediate, const FilterPtr& sink) {
  PinPtr from = out;
  if (intermediate) {
    // The free outputs are noted before joining, because connecting the input may already use one
    // of them; only those still free afterwards can carry the stream on.
    std::vector<PinPtr> freeOutputs;
    for (const PinPtr& p : intermediate->Pins())
      if (p->Direction() == PinDirection::Output && !p->IsConnected()) freeOutputs.push_back(p);
    const MediaResult joined = ConnectToFilter(out, intermediate);
    if (Failed(joined)) return joined;
    from = nullptr;
    // There is no early exit, so the last output still free is the one used.
    for (const PinPtr& p : freeOutputs)
      if (!p->IsConnected()) from = p;
    // Without an output to continue from, the join is undone, leaving the intermediate's input
    // free for another attempt.
    if (!from) {
      graph_.Disconnect(out);
      return hr::VFW_E_CANNOT_CONNECT;
    }
  }
  const MediaResult result = sink ? ConnectToFilter(from, sink) : graph_.Render(from);
  // Undoing the join lets RenderStream try its next candidate with the same intermediate filter.
  if (Failed(result) && intermediate) graph_.Disconnect(out);
  return result;
}

MediaResult CaptureGraphBuilder::RenderStream(const PinCategory& category, MajorType type, const FilterPtr& source,
                                          const FilterPtr& intermediate, const FilterPtr& sink) {
  if (!source) return hr::E_POINTER;
  // Connected pins are left out. The fallback from interleaved to video stays within the requested
  // category, so an interleaved preview tries the preview video pins before any capture pin.
  auto collect = [&](const PinCategory& c, MajorType t) {
    std::vector<PinPtr> found;
    for (const PinPtr& p : source->Pins())
      if (Matches(*p, PinDirection::Output, c, t) && !p->IsConnected()) found.push_back(p);
    // A device without an interleaved stream serves it with its video.
    if (found.empty() && t == MajorType::Interleaved)
      for (const PinPtr& p : source->Pins())
        if (Matches(*p, PinDirection::Output, c, MajorType::Video) && !p->IsConnected()) found.push_back(p);
    return found;
  };
  std::vector<PinPtr> candidates = collect(category, type);
  bool previewFromCapture = false;
  // The capture pins also step in when preview pins exist but are all connected or of another
  // type.
  if (candidates.empty() && category == pin_category::Preview) {
    candidates = collect(pin_category::Capture, type);
    previewFromCapture = !candidates.empty();
  }
  if (candidates.empty()) return hr::E_FAIL;
  MediaResult result = hr::E_FAIL;
  for (const PinPtr& pin : candidates) {
    result = RenderFromPin(pin, intermediate, sink);
    // The first success ends the search. For a preview served by a capture pin, the special
    // success code replaces whatever code the connection gave.
    if (Succeeded(result)) return previewFromCapture ? hr::VFW_S_NOPREVIEWPIN : result;
  }
  // When every candidate fails, the caller gets the error of the last one.
  return result;
}

}  // namespace vantora
