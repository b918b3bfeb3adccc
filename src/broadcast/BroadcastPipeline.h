#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "broadcast/BroadcastSettings.h"
#include "platform/Result.h"
#include "platform/graph/Filter.h"

namespace vantora {

class CaptureGraphBuilder;
class ConfigStore;
class Graph;
class TASFWriter;
class UserPrompts;

// Where the two readers of a source's broadcast settings differ: the
// settings dialog shows "C:\" as the folder of a new source, a frame size it
// cannot read as 0 x 0 and a frame rate it cannot read as 25, while a
// broadcast start uses "C:\Temp" and refuses such values.
struct BroadcastSettingsReading {
  QString defaultFolder;
  bool refuseUnreadable = true;
};
BroadcastSettingsReading StartReading();
BroadcastSettingsReading DialogReading();

// A source's broadcast settings as stored below key prefix +
// "\BroadcastSettings", with the codec names turned into list positions (the
// name fields stay empty) and the frame rate following the video format.
broadcast_settings ReadBroadcastSettings(const ConfigStore& store, const QString& keyPrefix,
                                         const BroadcastSettingsReading& reading = StartReading());

// The most clients one source serves.
inline constexpr int kMaxClientLimit = 50;
// A stored client limit as the writer takes it: a value outside
// 0..kMaxClientLimit (a hand-edited session) is clamped, never wrapped, and
// the clamp is logged for source `sourceNumber`.
int ClientLimitOf(int stored, int sourceNumber);

// A folder path with one trailing separator; a path of one character or
// less is left as it is.
QString IncludeBackslash(const QString& path);
// A folder path without its trailing separator, unless it is the root.
QString ExcludeBackslash(const QString& path);

// Makes sure `writer` exists and sets it up for the settings: port, client
// limit, the saved file's name (or a temporary name when nothing is saved)
// and the placeholder profile of the stream type.
void PrepareASFWriter(std::unique_ptr<TASFWriter>& writer, const broadcast_settings& settings,
                      const ConfigStore& store, const QString& keyPrefix, int sourceNumber, UserPrompts* prompts);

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
HRESULT ConnectASFWriter(BroadcastJoin& join);

}  // namespace vantora
