#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

#include "platform/Result.h"
#include "platform/graph/Filter.h"

namespace vantora {

class ReferenceClock;

enum class GraphState { Stopped, Paused, Running };

// A media graph: filters joined pin to pin, run, paused and stopped as one.
// All calls come from the GUI thread; edits (adding, removing, joining and
// separating filters) are made while the graph is stopped. Errors and
// warnings of a running graph are logged as "Err - " lines; an error stops
// the graph.
class Graph : public QObject {
  Q_OBJECT

 public:
  explicit Graph(QObject* parent = nullptr);
  ~Graph() override;

  // Deactivating empties the graph; an inactive graph refuses edits.
  void SetActive(bool active);
  bool Active() const { return active_; }
  // When set, each run writes the graph's layout as a dot file to
  // GraphEditFolder() for inspection.
  void SetGraphEdit(bool enabled) { graphEdit_ = enabled; }
  bool GraphEdit() const { return graphEdit_; }
  static QString GraphEditFolder();
  // Volume 0..10000: hundredths of a decibel above -100 dB; 0 is silence.
  void SetVolume(int level);
  int Volume() const { return volume_; }
  void SetLinearVolume(bool linear) { linearVolume_ = linear; }
  bool LinearVolume() const { return linearVolume_; }

  // A looping graph starts its sources over at their end instead of ending
  // its streams: time runs on, so a broadcast fed by a file never ends.
  void SetLooping(bool looping);

  MediaResult Run();
  MediaResult Pause();
  MediaResult Stop();
  GraphState State() const;
  // Stops and removes every filter.
  void ClearGraph();

  MediaResult AddFilter(const FilterPtr& filter, const QString& name);
  MediaResult RemoveFilter(const FilterPtr& filter);
  // Most recently added first.
  std::vector<FilterPtr> EnumFilters() const;
  MediaResult FindFilterByName(const QString& name, FilterPtr& filter) const;
  FilterPtr FindFilterByName(const QString& name) const;

  // Joins an output pin to an input pin, through a converter or decoder
  // filter added to the graph when the formats differ.
  MediaResult Connect(const PinPtr& out, const PinPtr& in);
  // Renders an output pin to a renderer: a free compatible input pin of a
  // filter already in the graph first, else the default renderer of its type.
  MediaResult Render(const PinPtr& out);
  MediaResult RenderFile(const QString& fileName);
  // Adds the file as a source filter whose "video" and "audio" output pins
  // are known before the graph runs.
  MediaResult AddSourceFilter(const QString& fileName, const QString& name, FilterPtr& filter);
  // Separates the pin from its peer (both sides); S_FALSE when not connected.
  MediaResult Disconnect(const PinPtr& pin);

  MediaResult SetDefaultSyncSource();
  MediaResult SetSyncSource(const std::shared_ptr<ReferenceClock>& clock);

  // Seeking in 100 ns units.
  MediaResult GetDuration(qint64& duration) const;
  MediaResult GetCurrentPosition(qint64& position) const;
  MediaResult SetPositions(qint64 current, qint64 stop);

  // Platform side: the pipeline element, and the GUI-thread handler of the
  // framework's error and warning messages.
  void* PipelineHandle() const;
  void HandleBusMessage(void* message);
  void ContinueLoop(bool segmentDone);

 signals:
  // A bus error stopped the graph; the text is already logged.
  void errorStopped(const QString& text);
  // Every stream of the running graph has ended (a media file played out).
  void complete();

 private:
  struct Private;
  MediaResult Link(const PinPtr& out, const PinPtr& in);
  MediaResult ConnectThrough(const PinPtr& out, const PinPtr& in, FilterPtr converter);
  MediaResult RenderInGraph(const PinPtr& out);
  bool IsUpstreamOf(const FilterPtr& candidate, const FilterPtr& of) const;
  void ApplyVolume();
  bool Editable() const;

  std::unique_ptr<Private> d_;
  std::vector<FilterPtr> filters_;  // in order of addition
  bool active_ = true;
  bool graphEdit_ = false;
  bool linearVolume_ = false;
  int volume_ = 10000;
};

}  // namespace vantora
