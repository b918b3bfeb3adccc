#pragma once

// Routines every graph builder uses: rendering a list of filters pairwise,
// listing and logging a graph's filters, removing what hangs below a filter
// or pin, finding pins of a named filter, creating filters by class id and a
// short busy wait. None of them raises to its caller; each reports through
// the log.

#include <QString>
#include <QStringList>
#include <QUuid>

#include <vector>

#include "platform/Result.h"
#include "platform/graph/Filter.h"

namespace vantora {

class Graph;

// One entry of a render list.
struct Trender_filters {
  PinCategory category;                // null: none
  MajorType mediaType = MajorType::Any;  // Any: none
  FilterPtr filter;
  bool intermediate = false;  // sits between the entry before and the one after
  bool captureVideo = false;  // rendered with the three-try rule
  QString name;               // used in log lines
};
using RenderFilters = std::vector<Trender_filters>;

// Renders the list pairwise; the result is that of the last render, and
// `failedName` names the entry at which rendering stopped.
MediaResult RenderFilterList(Graph* graph, const RenderFilters& list, QString& failedName);
void ListGraphFilters(const Graph* graph, QStringList& names);
void LogGraphFilters(const Graph* graph);
void RemoveDownstream(Graph* graph, const FilterPtr& filter);
void RemoveDownstreamOfPin(Graph* graph, const FilterPtr& filter, const PinPtr& pin);
MediaResult FindUnconnectedPin(const Graph* graph, const QString& filterName, PinDirection direction, PinPtr& pin);
MediaResult FindConnectedPin(const Graph* graph, const QString& filterName, PinDirection direction, PinPtr& pin);
MediaResult FindPinByDirection(const Graph* graph, const QString& filterName, PinDirection direction, PinPtr& pin);
MediaResult CreateFilterByClsid(const QUuid& clsid, FilterPtr& filter);
// Busy-waits for that many milliseconds (taken as an unsigned 16-bit count).
void WaitMilliseconds(unsigned milliseconds);

}  // namespace vantora
