#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "broadcast/BroadcastSettings.h"
#include "platform/Result.h"
#include "platform/graph/Filter.h"

namespace vantora {

class CaptureGraphBuilder;
class Graph;
struct RelaySettings;
struct RtmpSettings;
struct WebrtcSettings;
class TASFWriter;
class UserPrompts;

// A folder path with one trailing separator; a path of one character or
// less is left as it is.
QString IncludeBackslash(const QString& path);
// A folder path without its trailing separator, unless it is the root.
QString ExcludeBackslash(const QString& path);

// Makes sure `writer` exists and sets it up for the settings: port, client
// limit, the saved file's name in the naming mode (or a temporary name when
// nothing is saved), the placeholder profile of the stream type, the relay,
// the RTMP push and how its WebRTC viewers reach this host.
void PrepareASFWriter(std::unique_ptr<TASFWriter>& writer, const broadcast_settings& settings,
                      const RelaySettings& relay, const RtmpSettings& rtmp, const WebrtcSettings& webrtc,
                      int filenameMode, int sourceNumber, UserPrompts* prompts);

// What joining a writer to a source's graph works on.
struct BroadcastJoin {
  Graph& graph;
  CaptureGraphBuilder& builder;
  const broadcast_settings& settings;
  const FilterPtr& videoTee;
  const FilterPtr& audioTee;
  TASFWriter& writer;
  FilterPtr& writerFilter;
  std::function<void()> detachVideoWindow;
};

// Puts the writer into the graph, configures its profile, joins the tees'
// free outputs to it, adds the header attributes and drops the file output
// when nothing is saved. 0 is success.
MediaResult ConnectASFWriter(BroadcastJoin& join);

}  // namespace vantora
