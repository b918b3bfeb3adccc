#include "platform/WriterInGraph.h"

#include <gst/gst.h>

#include "platform/GstHandles.h"
#include "platform/graph/ElementFilter.h"
#include "platform/graph/Graph.h"
#include "platform/wm/ASFWriter.h"

namespace vantora {

HRESULT JoinWriterToGraph(TASFWriter& writer, Graph& graph, FilterPtr& writerFilter) {
  const HRESULT joined = writer.JoinGraph(GST_BIN(graph.PipelineHandle()));
  if (Failed(joined)) return joined;
  // The writer placed its bin into the pipeline; the graph takes it over as
  // a filter with the writer's input pads as pins.
  writerFilter = MakeElementFilter(writer.Element(), QStringLiteral("ASF Writer"));
  const HRESULT added = graph.AddFilter(writerFilter, QStringLiteral("ASF Writer"));
  if (Failed(added)) {
    writer.LeaveGraph();
    writerFilter.reset();
  }
  return added;
}

void LeaveWriterFromGraph(TASFWriter& writer, Graph& graph, FilterPtr& writerFilter) {
  writer.LeaveGraph();
  if (writerFilter) graph.RemoveFilter(writerFilter);
  writerFilter.reset();
}

}  // namespace vantora
