#pragma once

#include <memory>
#include <vector>

#include "platform/Result.h"
#include "platform/graph/Filter.h"

namespace vantora {

class Graph;

// Where FindInterface looks, starting from a filter.
enum class SearchDirection {
  SelfAndNeighbours,  // the filter itself, then downstream, then upstream
  UpstreamOnly,
  DownstreamOnly,
};

// The capture-graph operations on top of a graph: pins by category and type,
// interfaces up- and downstream, and stream rendering from a source through
// an optional intermediate filter to a sink or the default renderer.
class CaptureGraphBuilder {
 public:
  explicit CaptureGraphBuilder(Graph& graph) : graph_(graph) {}

  // The index-th pin of the filter with the direction, category (null: any)
  // and major type (Any: any); E_FAIL when there is none.
  MediaResult FindPin(const FilterPtr& filter, PinDirection direction, const PinCategory& category, MajorType type,
                  bool unconnectedOnly, int index, PinPtr& pin) const;

  // Upstream searches follow input connections and the filter's companion
  // filters (tuner, crossbar, TV audio), which join the graph when found,
  // nearest first. E_NOINTERFACE when nothing offers the interface.
  template <typename I>
  MediaResult FindInterface(SearchDirection direction, const FilterPtr& filter, std::shared_ptr<I>& found) {
    found.reset();
    for (const FilterPtr& f : SearchOrder(direction, filter))
      if ((found = f->Query<I>())) return hr::S_OK;
    return hr::E_NOINTERFACE;
  }

  // An interface of the filter's first output pin of the category and type
  // (the stream format of a capture or preview pin).
  template <typename I>
  MediaResult FindPinInterface(const PinCategory& category, MajorType type, const FilterPtr& filter,
                           std::shared_ptr<I>& found) {
    found.reset();
    PinPtr pin;
    if (Failed(FindPin(filter, PinDirection::Output, category, type, false, 0, pin))) return hr::E_NOINTERFACE;
    found = pin->Query<I>();
    return found ? hr::S_OK : hr::E_NOINTERFACE;
  }

  // Renders the first free output pin of `source` that has the category and
  // type, through `intermediate` when given, to `sink` or, without one, to
  // what Graph::Render chooses. A preview asked of a filter that has only a
  // capture pin renders the capture pin and returns VFW_S_NOPREVIEWPIN; an
  // interleaved stream asked of a filter that has none is served by its
  // video pin.
  MediaResult RenderStream(const PinCategory& category, MajorType type, const FilterPtr& source,
                       const FilterPtr& intermediate, const FilterPtr& sink);

 private:
  std::vector<FilterPtr> SearchOrder(SearchDirection direction, const FilterPtr& filter);
  std::vector<FilterPtr> Upstream(const FilterPtr& filter);
  std::vector<FilterPtr> Downstream(const FilterPtr& filter) const;
  MediaResult RenderFromPin(const PinPtr& out, const FilterPtr& intermediate, const FilterPtr& sink);
  MediaResult ConnectToFilter(const PinPtr& out, const FilterPtr& filter);

  Graph& graph_;
};

}  // namespace vantora
