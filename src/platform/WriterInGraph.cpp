#include "platform/WriterInGraph.h"

#include <gst/gst.h>

#include "platform/GstHandles.h"
#include "platform/graph/ElementFilter.h"
#include "platform/graph/Graph.h"
#include "platform/wm/ASFWriter.h"
#include "platform/wm/WriterBin.h"
#include "platform/wm/WMProfile.h"

namespace vantora {

MediaResult JoinWriterToGraph(TASFWriter& writer, Graph& graph, FilterPtr& writerFilter) {
  const MediaResult joined = wm::WriterBin::Join(writer, GST_BIN(graph.PipelineHandle()));
  if (Failed(joined)) return joined;
  // The writer placed its bin into the pipeline; the graph takes it over as
  // a filter whose input pins are the profile's streams, so a stream is
  // never joined to an input the profile does not have.
  WMProfile profile;
  writer.GetCurrentProfile(profile);
  std::vector<ElementPadPin> pins;
  for (const WMStreamConfig& stream : profile.streams) {
    const bool video = stream.type == WMStreamType::Video;
    pins.push_back({video ? QStringLiteral("video") : QStringLiteral("audio"), {}, {},
                    video ? MajorType::Video : MajorType::Audio});
  }
  // The writer leaves the graph before it goes (LeaveWriterFromGraph).
  writerFilter = MakeElementFilter(wm::WriterBin::Element(writer), QStringLiteral("ASF Writer"), pins,
                                   [&writer](bool graphIsLive) { wm::WriterBin::PrepareRun(writer, graphIsLive); });
  const MediaResult added = graph.AddFilter(writerFilter, QStringLiteral("ASF Writer"));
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

void KeepWriterOffGraph(TASFWriter& writer, Graph& graph, FilterPtr& writerFilter) {
  writer.DetachFromGraph();
  if (writerFilter) graph.RemoveFilter(writerFilter);
  writerFilter.reset();
}

}  // namespace vantora
