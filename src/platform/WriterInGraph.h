#pragma once

#include "platform/Result.h"
#include "platform/graph/Filter.h"

namespace vantora {

class Graph;
class TASFWriter;

// Puts the writer into the graph as the filter "ASF Writer", so the tees'
// free outputs render into its "video" and "audio" input pins, and opens its
// network sink. A port that cannot be bound fails the join.
MediaResult JoinWriterToGraph(TASFWriter& writer, Graph& graph, FilterPtr& writerFilter);

// Takes the writer out again before its graph stops: the saved file gets its
// duration and index and every client connection is closed.
void LeaveWriterFromGraph(TASFWriter& writer, Graph& graph, FilterPtr& writerFilter);

// Takes the writer out of a graph that is about to go while the writer goes
// on serving its players and its file, until it joins the next graph.
void KeepWriterOffGraph(TASFWriter& writer, Graph& graph, FilterPtr& writerFilter);

}  // namespace vantora
