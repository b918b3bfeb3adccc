/*
 * Owns a GStreamer pipeline and the filters whose elements sit in it, and turns calls on the graph
 * into state changes, seeks and queries. Messages come in on streaming threads, where OnBusMessage
 * only queues work; ContinueLoop and HandleBusMessage then do it on the graph's own thread.
 * Filters can be added at any time while the graph is active but removed only when it is stopped.
 * A queued call may run after the state has changed, so ContinueLoop looks at the state again.
 */
#include "platform/graph/Graph.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>

#include <algorithm>
#include <cmath>

#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "platform/MediaPlatform.h"
#include "platform/graph/AudioRenderer.h"
#include "platform/graph/GstParts.h"

namespace vantora {

struct Graph::Private {
  gst::ElementRef pipeline;
  bool looping = false;
  bool loopArmed = false;  // the running segment ends in SEGMENT_DONE, not EOS
  GstBin* Bin() const { return GST_BIN(pipeline.get()); }
};

namespace {

// Streaming threads: errors, warnings, the end of the streams and the points
// where a looping graph starts over are handed to the GUI thread; every
// message is dropped from the bus, so nothing piles up there. A dropped
// message is ours to release.
GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
  gst::MessagePtr owned(message);
  auto* graph = static_cast<Graph*>(data);
  const GstMessageType type = GST_MESSAGE_TYPE(message);
  if (type == GST_MESSAGE_EOS) QMetaObject::invokeMethod(graph, &Graph::complete, Qt::QueuedConnection);
  // Of the ASYNC_DONE messages only the pipeline's own counts: it tells that the graph as a whole
  // has prerolled or finished a flushing seek.
  if (type == GST_MESSAGE_SEGMENT_DONE || (type == GST_MESSAGE_ASYNC_DONE && GST_MESSAGE_SRC(message) == GST_OBJECT(graph->PipelineHandle()))) {
    const bool segmentDone = type == GST_MESSAGE_SEGMENT_DONE;
    QMetaObject::invokeMethod(graph, [graph, segmentDone] { graph->ContinueLoop(segmentDone); }, Qt::QueuedConnection);
  }
  if (type == GST_MESSAGE_ERROR || type == GST_MESSAGE_WARNING) {
    // The lambda shares ownership, so the message lives until the queued call has run or been
    // discarded.
    std::shared_ptr<GstMessage> held(std::move(owned));
    // Dropped unheard when the graph is gone before the GUI thread gets to it.
    QMetaObject::invokeMethod(graph, [graph, held] { graph->HandleBusMessage(held.get()); }, Qt::QueuedConnection);
  }
  return GST_BUS_DROP;
}

}  // namespace

Graph::Graph(QObject* parent) : QObject(parent), d_(std::make_unique<Private>()) {
  InitMediaPlatform();
  d_->pipeline = gst::ElementRef::Adopt(gst_pipeline_new(nullptr));
  gst::BusRef bus = gst::BusRef::Adopt(gst_element_get_bus(d_->pipeline.get()));
  gst_bus_set_sync_handler(bus.get(), &OnBusMessage, this, nullptr);
}

Graph::~Graph() {
  // The order matters: going to NULL ends the streaming threads, and only then is the handler
  // taken off, which holds a bare pointer to this graph. Filters may outlive the graph through
  // other shared pointers, so each is detached and keeps no pointer to it.
  gst_element_set_state(d_->pipeline.get(), GST_STATE_NULL);
  gst::BusRef bus = gst::BusRef::Adopt(gst_element_get_bus(d_->pipeline.get()));
  gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
  for (const FilterPtr& f : filters_) {
    gst_bin_remove(d_->Bin(), f->Element().element.get());
    f->DetachFromGraph();
  }
  filters_.clear();
}

void* Graph::PipelineHandle() const { return d_->pipeline.get(); }

void Graph::SetActive(bool active) {
  // The filters go first, so an inactive graph is an empty one; AddFilter refuses new ones until
  // it is active again.
  if (!active) ClearGraph();
  active_ = active;
}

QString Graph::GraphEditFolder() { return ProgramFolder() + QStringLiteral("Graphs/"); }

bool Graph::Editable() const { return active_ && State() == GraphState::Stopped; }

MediaResult Graph::Run() {
  // Settled for the whole graph before the loop below, because one live filter changes how each of
  // the others prepares.
  const bool live = std::any_of(filters_.begin(), filters_.end(), [](const FilterPtr& f) { return f->IsLive(); });
  for (const FilterPtr& f : filters_) f->PrepareRun(live);
  ApplyVolume();
  const GstStateChangeReturn result = gst_element_set_state(d_->pipeline.get(), GST_STATE_PLAYING);
  // The drawing is made before the result is looked at, so a failed start leaves one too. The
  // graph's address names the file, so a later run of the same graph overwrites it.
  if (graphEdit_ && QDir().mkpath(GraphEditFolder())) {
    gst::CharPtr dot(gst_debug_bin_to_dot_data(d_->Bin(), GST_DEBUG_GRAPH_SHOW_ALL));
    QFile file(GraphEditFolder() + QStringLiteral("graph-%1.dot").arg(reinterpret_cast<quintptr>(this), 0, 16));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(dot.get());
  }
  if (result == GST_STATE_CHANGE_FAILURE) return hr::E_FAIL;
  // S_FALSE means the change is still under way. A live pipeline that can't preroll counts as
  // S_OK.
  return result == GST_STATE_CHANGE_ASYNC ? hr::S_FALSE : hr::S_OK;
}

MediaResult Graph::Pause() {
  const GstStateChangeReturn result = gst_element_set_state(d_->pipeline.get(), GST_STATE_PAUSED);
  if (result == GST_STATE_CHANGE_FAILURE) return hr::E_FAIL;
  return result == GST_STATE_CHANGE_ASYNC ? hr::S_FALSE : hr::S_OK;
}

// Sets the flag and no more: ContinueLoop reads it at the next message, SetPositions at the next
// seek.
void Graph::SetLooping(bool looping) { d_->looping = looping; }

void Graph::ContinueLoop(bool segmentDone) {
  if (!d_->looping || State() == GraphState::Stopped) return;
  // The flushing seek below itself ends in an ASYNC_DONE; without this check each one would set
  // off another seek, without end.
  if (!segmentDone && d_->loopArmed) return;
  // The first seek, once prerolled, flushes and puts the sources into segment
  // mode; each later one starts the file over without a flush, so running
  // time goes on and downstream never sees the end of the streams.
  const auto flags = segmentDone ? GST_SEEK_FLAG_SEGMENT
                                 : static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_SEGMENT);
  // A refused seek leaves the loop unarmed, so the next ASYNC_DONE tries again.
  d_->loopArmed = gst_element_seek(d_->pipeline.get(), 1.0, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, 0,
                                   GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
}

MediaResult Graph::Stop() {
  // Segment mode doesn't outlast the stop, so the preroll of the next run has to arm the loop
  // anew.
  d_->loopArmed = false;
  gst_element_set_state(d_->pipeline.get(), GST_STATE_NULL);
  return hr::S_OK;
}

GraphState Graph::State() const {
  // This is the state asked for, not the one reached: after Run returns S_FALSE the graph already
  // counts as Running. READY and NULL both count as Stopped.
  switch (GST_STATE_TARGET(d_->pipeline.get())) {
    case GST_STATE_PLAYING: return GraphState::Running;
    case GST_STATE_PAUSED: return GraphState::Paused;
    default: return GraphState::Stopped;
  }
}

void Graph::ClearGraph() {
  // RemoveFilter refuses to work unless the graph is stopped, and the loop below would then never
  // end.
  Stop();
  while (!filters_.empty()) RemoveFilter(filters_.back());
}

MediaResult Graph::AddFilter(const FilterPtr& filter, const QString& name) {
  if (!filter) return hr::E_POINTER;
  if (!active_) return hr::VFW_E_WRONG_STATE;
  if (filter->GraphOwner()) return hr::E_INVALIDARG;
  GstElement* element = filter->Element().element.get();
  // Platform code may have placed the element into this graph's pipeline
  // already (the media writer does); the graph then takes it over.
  const bool alreadyHere = GST_OBJECT_PARENT(element) == GST_OBJECT(d_->Bin());
  // An element has at most one parent, so one that sits in some other bin can't be taken.
  if (GST_OBJECT_PARENT(element) && !alreadyHere) return hr::E_INVALIDARG;
  QString unique = name.isEmpty() ? filter->DefaultName() : name;
  MediaResult result = hr::S_OK;
  // Numbers are tried until a name is free: with "Tee" and "Tee 0001" taken, the next becomes "Tee
  // 0002". The changed name is reported by a success code, so callers must not take it for a
  // failure.
  for (int n = 1; FindFilterByName(unique); ++n) {
    unique = (name.isEmpty() ? filter->DefaultName() : name) + QStringLiteral(" %1").arg(n, 4, 10, QLatin1Char('0'));
    result = hr::VFW_S_DUPLICATE_NAME;
  }
  if (!alreadyHere && !gst_bin_add(d_->Bin(), element)) return hr::E_FAIL;
  filters_.push_back(filter);
  filter->AttachToGraph(this, unique);
  // The pipeline doesn't pass its present state on to an element added later; without this the new
  // one would stay idle in a running graph.
  if (State() != GraphState::Stopped) gst_element_sync_state_with_parent(element);
  // A renderer that has just joined gets the volume set earlier.
  ApplyVolume();
  return result;
}

MediaResult Graph::RemoveFilter(const FilterPtr& filter) {
  if (!filter) return hr::E_POINTER;
  if (filter->GraphOwner() != this) return hr::VFW_E_NOT_IN_GRAPH;
  if (State() != GraphState::Stopped) return hr::VFW_E_NOT_STOPPED;
  // Works on a copy, since a filter may remove pins of its own when they are disconnected, which
  // would break a loop over its list.
  for (const PinPtr& pin : std::vector<PinPtr>(filter->Pins())) Disconnect(pin);
  GstElement* element = filter->Element().element.get();
  // An element that already left the pipeline on its own is only forgotten.
  if (GST_OBJECT_PARENT(element) == GST_OBJECT(d_->Bin())) {
    // Once out of the bin, the element no longer follows the pipeline's state, so it is shut down
    // first.
    gst_element_set_state(element, GST_STATE_NULL);
    gst_bin_remove(d_->Bin(), element);
  }
  filter->DetachFromGraph();
  filters_.erase(std::remove(filters_.begin(), filters_.end(), filter), filters_.end());
  return hr::S_OK;
}

// Latest added first, the reverse of the order in which they are kept.
std::vector<FilterPtr> Graph::EnumFilters() const { return {filters_.rbegin(), filters_.rend()}; }

MediaResult Graph::FindFilterByName(const QString& name, FilterPtr& filter) const {
  filter = FindFilterByName(name);
  return filter ? hr::S_OK : hr::VFW_E_NOT_FOUND;
}

FilterPtr Graph::FindFilterByName(const QString& name) const {
  for (const FilterPtr& f : filters_)
    if (f->Name() == name) return f;
  return nullptr;
}

void Graph::SetVolume(int level) {
  volume_ = std::clamp(level, 0, 10000);
  ApplyVolume();
}

void Graph::ApplyVolume() {
  // Level 0 is silent either way. Otherwise the distance from 10000 counts in hundredths of a
  // decibel, unless the volume is linear: 10000 gives a gain of 1.0, and 8000 gives
  // 10^(-2000/2000) = 0.1, which is -20 dB, where the linear scale gives 0.8.
  double gain = 0.0;
  if (linearVolume_) gain = volume_ / 10000.0;
  else if (volume_ > 0) gain = std::pow(10.0, (volume_ - 10000) / 2000.0);
  for (const FilterPtr& f : filters_)
    if (auto* renderer = dynamic_cast<detail::AudioRenderer*>(f.get())) renderer->SetGain(gain);
}

MediaResult Graph::SetDefaultSyncSource() {
  // Also undoes an earlier SetSyncSource: the pipeline chooses its clock itself again.
  gst_pipeline_auto_clock(GST_PIPELINE(d_->pipeline.get()));
  return hr::S_OK;
}

MediaResult Graph::SetSyncSource(const std::shared_ptr<ReferenceClock>& clock) {
  if (!clock) {
    // With no clock at all, sinks don't wait for a buffer's time and the data runs as fast as it
    // can.
    gst_pipeline_use_clock(GST_PIPELINE(d_->pipeline.get()), nullptr);
    return hr::S_OK;
  }
  // Only a clock that is also a ClockSource has a framework clock to offer; for others the call
  // fails and the clock in use stays.
  auto* source = dynamic_cast<detail::ClockSource*>(clock.get());
  gst::ClockRef framework = source ? source->Clock() : gst::ClockRef();
  if (!framework) return hr::VFW_E_NO_CLOCK;
  gst_pipeline_use_clock(GST_PIPELINE(d_->pipeline.get()), framework.get());
  return hr::S_OK;
}

MediaResult Graph::GetDuration(qint64& duration) const {
  gint64 ns = 0;
  if (!gst_element_query_duration(d_->pipeline.get(), GST_FORMAT_TIME, &ns) || ns < 0) return hr::E_FAIL;
  // Positions and durations are in units of 100 ns: one second, 1000000000 ns, becomes 10000000.
  // On failure the caller's variable is left untouched.
  duration = ns / 100;
  return hr::S_OK;
}

MediaResult Graph::GetCurrentPosition(qint64& position) const {
  gint64 ns = 0;
  if (!gst_element_query_position(d_->pipeline.get(), GST_FORMAT_TIME, &ns) || ns < 0) return hr::E_FAIL;
  position = ns / 100;
  return hr::S_OK;
}

MediaResult Graph::SetPositions(qint64 current, qint64 stop) {
  if (State() == GraphState::Stopped) return hr::VFW_E_WRONG_STATE;
  // A seek replaces the segment, so while looping it must ask for segment mode again, or the
  // streams would end in EOS instead of SEGMENT_DONE.
  const int segment = d_->looping ? GST_SEEK_FLAG_SEGMENT : 0;
  const gboolean ok = gst_element_seek(d_->pipeline.get(), 1.0, GST_FORMAT_TIME,
                                       static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE | segment),
                                       GST_SEEK_TYPE_SET, current * 100, GST_SEEK_TYPE_SET, stop * 100);
  return ok ? hr::S_OK : hr::E_FAIL;
}

void Graph::HandleBusMessage(void* raw) {
  auto* message = static_cast<GstMessage*>(raw);
  GError* rawError = nullptr;
  gchar* rawDebug = nullptr;
  const bool isError = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
  if (isError) gst_message_parse_error(message, &rawError, &rawDebug);
  else gst_message_parse_warning(message, &rawError, &rawDebug);
  // Parsing hands out copies that the caller must free; these two take them over.
  gst::ErrorPtr error(rawError);
  gst::CharPtr debug(rawDebug);
  // Name the filter the message comes from.
  QString source;
  // The sender is often an element deep inside a filter's bin, so the search climbs from parent to
  // parent. If several levels match, the outermost filter gives the name; if none does, the text
  // goes without one.
  for (GstObject* o = GST_MESSAGE_SRC(message); o; o = GST_OBJECT_PARENT(o))
    for (const FilterPtr& f : filters_)
      if (GST_OBJECT(f->Element().element.get()) == o) source = f->Name();
  const QString text = (source.isEmpty() ? QString() : source + QStringLiteral(": ")) +
                       QString::fromUtf8(error ? error->message : "unknown failure");
  WriteLog(QStringLiteral("Err - ") + (isError ? QString() : QStringLiteral("Warning: ")) + text);
  if (!isError) return;
  // Stops before the signal goes out, so whoever receives it finds the graph stopped and can
  // remove filters.
  Stop();
  emit errorStopped(text);
}

}  // namespace vantora
