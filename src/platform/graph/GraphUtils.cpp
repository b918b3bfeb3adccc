/*
 * Drives a Graph from filter lists and filter names, leaving the actual joins to
 * CaptureGraphBuilder and Graph. A render list is walked as a chain in which each sink becomes the
 * source of the next render, until one of them gives an unaccepted result. The pin searches share
 * one helper, and the two removal routines call each other to reach the far end of a chain first.
 * No state is kept between calls, and the public routines that take a graph accept a null one.
 */
#include "platform/graph/GraphUtils.h"

#include <QElapsedTimer>

#include <exception>
#include <thread>

#include "common/Log.h"
#include "platform/graph/CaptureGraphBuilder.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/graph/Graph.h"

namespace vantora {
namespace {

QString FailureText(MediaResult result) { return ErrorText(result); }

// For a capture source the media type is widened from Interleaved to Video to Any, each try made
// only after the one before failed. VFW_S_NOPREVIEWPIN is itself a success code, tested first only
// so that it can be logged; Err1 and Err2 tell which try met it. The third try returns its result
// unlogged.
MediaResult RenderPair(Graph& graph, const Trender_filters& source, const Trender_filters* middle,
                   const Trender_filters& sink) {
  CaptureGraphBuilder builder(graph);
  const FilterPtr intermediate = middle ? middle->filter : nullptr;
  if (!source.captureVideo)
    return builder.RenderStream(source.category, source.mediaType, source.filter, intermediate, sink.filter);
  WriteLog(QStringLiteral("Inf - Rendering CaptureFilter Video Pin."));
  const QString noPreview = QStringLiteral(" - The capture source doesn") + QChar(0x60) +
                            QStringLiteral("t have a Preview Pin, the Capture Pin will be used.");
  MediaResult result =
      builder.RenderStream(source.category, MajorType::Interleaved, source.filter, intermediate, sink.filter);
  if (result == hr::VFW_S_NOPREVIEWPIN) {
    WriteLog(QStringLiteral("Err1") + noPreview);
    return result;
  }
  if (Succeeded(result)) return result;
  result = builder.RenderStream(source.category, MajorType::Video, source.filter, intermediate, sink.filter);
  if (result == hr::VFW_S_NOPREVIEWPIN) {
    WriteLog(QStringLiteral("Err2") + noPreview);
    return result;
  }
  if (Succeeded(result)) return result;
  return builder.RenderStream(source.category, MajorType::Any, source.filter, intermediate, sink.filter);
}

// `connection` is 0 for a free pin, 1 for a connected one and negative for either; the first match
// in pin order wins. An unknown filter is logged and gives VFW_E_NOT_FOUND, while a known filter
// without a matching pin gives E_FAIL with no log line.
MediaResult FindPin(const Graph* graph, const QString& filterName, PinDirection direction, int connection,
                const QString& missingPrefix, PinPtr& pin) {
  pin.reset();
  const FilterPtr filter = graph ? graph->FindFilterByName(filterName) : nullptr;
  if (!filter) {
    WriteLog(missingPrefix + QStringLiteral("Could not find filter: ") + filterName);
    return hr::VFW_E_NOT_FOUND;
  }
  for (const PinPtr& p : filter->Pins()) {
    if (p->Direction() != direction) continue;
    if (connection < 0 || p->IsConnected() == (connection == 1)) {
      pin = p;
      return hr::S_OK;
    }
  }
  return hr::E_FAIL;
}

}  // namespace

MediaResult RenderFilterList(Graph* graph, const RenderFilters& list, QString& failedName) {
  WriteLog(QStringLiteral("Inf - Rendering filter list..."));
  failedName.clear();
  MediaResult result = hr::S_OK;
  try {
    // With A, B (intermediate), C, D the first pass renders A->B->C and moves to index 2, the
    // second renders C->D and moves to 3, and the third finds no sink and leaves. A null graph or
    // a list without a full pair therefore returns S_OK with nothing rendered.
    for (std::size_t i = 0; graph && i < list.size();) {
      const Trender_filters& source = list[i];
      const bool hasMiddle = i + 1 < list.size() && list[i + 1].intermediate;
      const std::size_t sinkIndex = i + (hasMiddle ? 2 : 1);
      if (sinkIndex >= list.size()) break;
      const Trender_filters* middle = hasMiddle ? &list[i + 1] : nullptr;
      const Trender_filters& sink = list[sinkIndex];
      result = RenderPair(*graph, source, middle, sink);
      if (Failed(result))
        WriteLog(QStringLiteral("Err - Failed Rendering : ") + source.name +
                 (middle ? QStringLiteral("->") + middle->name : QString()) + QStringLiteral("->") + sink.name +
                 QStringLiteral(" ; Error: ") + FailureText(result));
      // Stricter than Failed: another success code, such as VFW_S_PARTIAL_RENDER, also stops the
      // list, though without the "Failed Rendering" line above.
      if (result != hr::S_OK && result != hr::VFW_S_NOPREVIEWPIN) {
        failedName = sink.name;
        WriteLog(QStringLiteral("Err - Rendering filter list failed: ") + sink.name + QStringLiteral(" - ") +
                 FailureText(result));
        break;
      }
      i = sinkIndex;
    }
  } catch (const std::exception&) {
    // An exception from a render leaves failedName empty, so callers must look at the result and
    // not only at the name.
    result = hr::E_UNEXPECTED;
  }
  WriteLog(QStringLiteral("Inf - Rendering filter list done."));
  return result;
}

void ListGraphFilters(const Graph* graph, QStringList& names) {
  names.clear();
  if (!graph) {
    WriteLog(QStringLiteral("Err - GetFilterList Error."));
    return;
  }
  for (const FilterPtr& f : graph->EnumFilters()) names << f->Name();
}

void LogGraphFilters(const Graph* graph) {
  if (!graph) {
    WriteLog(QStringLiteral("Err - GetFilterList Error."));
    return;
  }
  for (const FilterPtr& f : graph->EnumFilters()) WriteLog(QStringLiteral("Inf - Filter : ") + f->Name());
}

// Clears the far end first: for source->tee->renderer, called on the source's pin, the renderer
// goes, then the tee, and the source stays. Results are ignored, and Disconnect refuses to work on
// a graph that is not stopped, so stop it beforehand.
void RemoveDownstreamOfPin(Graph* graph, const FilterPtr& filter, const PinPtr& pin) {
  if (!graph || !filter || !pin || pin->Direction() != PinDirection::Output) return;
  const PinPtr peer = pin->ConnectedTo();
  const FilterPtr other = peer ? peer->Owner() : nullptr;
  if (!other || other == filter) return;
  RemoveDownstream(graph, other);
  graph->Disconnect(peer);
  // Disconnect separates both sides, so after a successful first call this one finds no peer and
  // returns S_FALSE.
  graph->Disconnect(pin);
  graph->RemoveFilter(other);
}

void RemoveDownstream(Graph* graph, const FilterPtr& filter) {
  if (!graph || !filter) return;
  // The pins are copied because removing filters may change the list. Input pins are passed too
  // and turned away by the direction test in RemoveDownstreamOfPin.
  for (const PinPtr& pin : std::vector<PinPtr>(filter->Pins())) RemoveDownstreamOfPin(graph, filter, pin);
}

MediaResult FindUnconnectedPin(const Graph* graph, const QString& filterName, PinDirection direction, PinPtr& pin) {
  return FindPin(graph, filterName, direction, 0, QStringLiteral("Err - "), pin);
}

MediaResult FindConnectedPin(const Graph* graph, const QString& filterName, PinDirection direction, PinPtr& pin) {
  return FindPin(graph, filterName, direction, 1, QStringLiteral("Err - "), pin);
}

MediaResult FindPinByDirection(const Graph* graph, const QString& filterName, PinDirection direction, PinPtr& pin) {
  return FindPin(graph, filterName, direction, -1, QStringLiteral("ERR - "), pin);
}

// An exception is logged and becomes E_FAIL; a null filter becomes REGDB_E_CLASSNOTREG without a
// log line.
MediaResult CreateFilterByClsid(const QUuid& clsid, FilterPtr& filter) {
  filter.reset();
  try {
    filter = CreateFilterByClsid(clsid);
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - Error loading filter : ") + clsid.toString(QUuid::WithBraces).toUpper());
    return hr::E_FAIL;
  }
  return filter ? hr::S_OK : hr::REGDB_E_CLASSNOTREG;
}

void WaitMilliseconds(unsigned milliseconds) {
  // Only the low 16 bits count: 65536 waits not at all and 70000 waits 4464 ms. The loop yields to
  // other threads but holds the calling one, so no events are handled there meanwhile.
  const qint64 wait = milliseconds & 0xFFFFu;
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < wait) std::this_thread::yield();
}

}  // namespace vantora
