#include "platform/wm/ASFWriter.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "common/Log.h"
#include "platform/GstHandles.h"
#include "platform/MediaPlatform.h"
#include "platform/wm/AsfSplitter.h"
#include "platform/wm/CodecElements.h"
#include "platform/wm/CodecInfo.h"
#include "platform/wm/SavedFile.h"
#include "platform/wm/StreamServer.h"
#include "platform/wm/WebmBranch.h"
#include "platform/wm/WriterBin.h"
#include "platform/wm/WriterFeed.h"
#include "platform/wm/WmvEncoder.h"

namespace vantora {
namespace {

// A stall is reported after this long without muxed output while the
// encoders deliver.
constexpr int kStallSeconds = 5;
// How long leaving the graph waits for the file to be finished.
constexpr auto kFileFinishTimeout = std::chrono::seconds(5);
// How long the browser stream keeps encoding after its last viewer left, so
// a page reloaded finds it running.
constexpr int kWebLingerMs = 3000;
// Raw input the encoders may fall behind a live source before it waits.
constexpr guint64 kInputQueueTime = 2 * GST_SECOND;
// A file is paced by the network sink, which waits on the clock, through
// this queue: a few frames keep the encoders busy without holding decoded
// pictures back in memory.
constexpr guint64 kFileInputQueueTime = 200 * GST_MSECOND;

// Quality 0..100 picks the finest quantizer the rate control may use:
// 100 allows 2 (the codec's finest), 0 allows no finer than 10, so low
// quality spends fewer bits on detail in quiet scenes. The coarsest stays 31
// so the rate always holds.
int MinQuantizerOf(int quality) {
  const int q = std::clamp(quality, 0, 100);
  return 2 + static_cast<int>(std::lround((100 - q) * 8 / 100.0));
}

QString FactoryOf(GstElement* element) {
  GstElementFactory* factory = gst_element_get_factory(element);
  return QString::fromUtf8(factory ? GST_OBJECT_NAME(factory) : GST_OBJECT_NAME(element));
}

// Builds the writer's elements into its bin. The first element that cannot
// be made or link that does not hold ends the build: it is logged with its
// name and every later step does nothing.
class PipelineBuilder {
 public:
  explicit PipelineBuilder(GstBin* bin) : bin_(bin) {}

  HRESULT Result() const { return result_; }
  bool Ok() const { return Succeeded(result_); }

  // A new element held by the bin; null once the build has failed.
  GstElement* Add(const char* factory) {
    if (!Ok()) return nullptr;
    const gst::ElementRef element = gst::ElementRef::Adopt(gst_element_factory_make(factory, nullptr));
    if (!element) return Fail(hr::REGDB_E_CLASSNOTREG, QStringLiteral("Err - Missing GStreamer element: ") + factory);
    if (!gst_bin_add(bin_, element.get()))
      return Fail(hr::E_FAIL, QStringLiteral("Err - ASF writer could not take the element ") + factory);
    return element.get();
  }

  // Links the elements in order; pads by name or template when given.
  bool Link(GstElement* from, GstElement* to, const char* fromPad = nullptr, const char* toPad = nullptr) {
    if (!Ok() || !from || !to) return false;
    if (gst_element_link_pads(from, fromPad, to, toPad)) return true;
    Fail(hr::VFW_E_CANNOT_CONNECT,
         QStringLiteral("Err - ASF writer could not link %1 to %2").arg(FactoryOf(from), FactoryOf(to)));
    return false;
  }
  bool LinkChain(std::initializer_list<GstElement*> chain) {
    GstElement* previous = nullptr;
    for (GstElement* e : chain) {
      if (previous && !Link(previous, e)) return false;
      previous = e;
    }
    return Ok();
  }

  // Points a ghost pad of the writer's bin at `target`.
  bool Target(const char* ghostName, GstPad* target) {
    if (!Ok()) return false;
    gst::PadRef ghost = gst::PadRef::Adopt(gst_element_get_static_pad(GST_ELEMENT(bin_), ghostName));
    if (ghost && target && gst_ghost_pad_set_target(GST_GHOST_PAD(ghost.get()), target)) return true;
    Fail(hr::VFW_E_CANNOT_CONNECT, QStringLiteral("Err - ASF writer could not route its input ") + ghostName);
    return false;
  }

 private:
  GstElement* Fail(HRESULT result, const QString& message) {
    WriteLog(message);
    result_ = result;
    return nullptr;
  }

  GstBin* bin_;
  HRESULT result_ = hr::S_OK;
};

GstElement* AddQueue(PipelineBuilder& b, guint64 maxTime) {
  GstElement* q = b.Add("queue");
  if (q) g_object_set(q, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", maxTime, nullptr);
  return q;
}

// Ends a chain in a tee that every output branch draws from.
GstElement* EndInTee(PipelineBuilder& b, GstElement* last) {
  GstElement* identity = b.Add("identity");
  GstElement* tee = b.Add("tee");
  if (!b.Ok()) return nullptr;
  // One segment from running time on, whatever segments the source graph
  // sends: the muxer stalls on inputs whose segments disagree.
  g_object_set(identity, "single-segment", TRUE, nullptr);
  g_object_set(tee, "allow-not-linked", TRUE, nullptr);
  return b.LinkChain({last, identity, tee}) ? tee : nullptr;
}

gst::PadRef SinkPadOf(GstElement* element) { return gst::PadRef::Adopt(gst_element_get_static_pad(element, "sink")); }

// A tee on the raw pictures or sound in front of an encoder, for the browser
// stream; with nothing linked it passes everything on as it is.
GstElement* AddRawTap(PipelineBuilder& b) {
  GstElement* tee = b.Add("tee");
  if (tee) g_object_set(tee, "allow-not-linked", TRUE, nullptr);
  return tee;
}

GstElement* VideoChain(PipelineBuilder& b, const WMStreamConfig& s, gst::PadRef& input, GstElement*& rawTap) {
  GstElement* queue = AddQueue(b, kInputQueueTime);
  GstElement* convert = b.Add("videoconvert");
  GstElement* scale = b.Add("videoscale");
  GstElement* rate = b.Add("videorate");
  GstElement* caps = b.Add("capsfilter");
  rawTap = AddRawTap(b);
  GstElement* enc = b.Add(wm::kWmvEncoderElement);
  if (!b.Ok()) return nullptr;
  gint n = 25, d = 1;
  gst_util_double_to_fraction(FrameRateOf(s.mediaType), &n, &d);
  gst::CapsPtr c(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT,
                                     s.mediaType.width, "height", G_TYPE_INT, s.mediaType.height, "framerate",
                                     GST_TYPE_FRACTION, n, d, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1,
                                     nullptr));
  g_object_set(caps, "caps", c.get(), nullptr);
  const int keyFrames = std::max(1, static_cast<int>(std::lround(FrameRateOf(s.mediaType) * s.keyFrameSpacingMs / 1000.0)));
  g_object_set(enc, "wmv-version", s.mediaType.codecIndex == 1 ? 1 : 2, "bitrate",
               static_cast<gint>(std::max<std::uint32_t>(s.bitrate, 8000)), "buffer-window",
               static_cast<gint>(std::clamp<std::uint32_t>(s.bufferWindowMs, 100, 60000)), "min-quantizer",
               MinQuantizerOf(s.quality), "keyframe-interval", keyFrames, nullptr);
  if (!b.LinkChain({queue, convert, scale, rate, caps, rawTap, enc})) return nullptr;
  input = SinkPadOf(queue);
  return EndInTee(b, enc);
}

GstElement* AudioChain(PipelineBuilder& b, const WMStreamConfig& s, gst::PadRef& input, GstElement*& rawTap) {
  GstElement* queue = AddQueue(b, kInputQueueTime);
  GstElement* convert = b.Add("audioconvert");
  GstElement* resample = b.Add("audioresample");
  GstElement* caps = b.Add("capsfilter");
  rawTap = AddRawTap(b);
  GstElement* enc = b.Add(EncoderElementOf(WMStreamType::Audio, s.mediaType.codecIndex).toLatin1().constData());
  if (!b.Ok()) return nullptr;
  gst::CapsPtr c(gst_caps_new_simple("audio/x-raw", "rate", G_TYPE_INT, s.mediaType.sampleRate, "channels",
                                     G_TYPE_INT, s.mediaType.channels, nullptr));
  g_object_set(caps, "caps", c.get(), nullptr);
  // The encoder runs at the format's own rate.
  g_object_set(enc, "bitrate", static_cast<gint>(s.mediaType.audioBitrate), nullptr);
  if (!b.LinkChain({queue, convert, resample, caps, rawTap, enc})) return nullptr;
  input = SinkPadOf(queue);
  return EndInTee(b, enc);
}

// A muxer fed from the tees. With two outputs each muxer's inputs get queues
// of their own, so one muxer waiting for a stream never holds the other's
// data; one output links directly.
GstElement* AddMuxer(PipelineBuilder& b, bool streamable, GstElement* videoTee, GstElement* audioTee,
                     const GstTagList* tags, bool queued) {
  GstElement* mux = b.Add("asfmux");
  if (!mux) return nullptr;
  g_object_set(mux, "streamable", streamable, nullptr);
  if (tags) gst_tag_setter_merge_tags(GST_TAG_SETTER(mux), tags, GST_TAG_MERGE_REPLACE);
  // Audio first: the header then lists it as stream 1, like the built-in
  // profiles do.
  for (auto [tee, pad] : {std::pair{audioTee, "audio_%u"}, std::pair{videoTee, "video_%u"}}) {
    if (!tee) continue;
    if (!queued) {
      if (!b.Link(tee, mux, "src_%u", pad)) return nullptr;
      continue;
    }
    GstElement* q = AddQueue(b, 3 * GST_SECOND);
    if (!b.Link(tee, q) || !b.Link(q, mux, "src", pad)) return nullptr;
  }
  return mux;
}

gst::ElementRef NewWriterBin() {
  auto bin = gst::ElementRef::Adopt(gst_bin_new("ASF Writer"));
  for (const char* name : {"video", "audio"}) {
    GstPad* ghost = gst_ghost_pad_new_no_target(name, GST_PAD_SINK);
    gst_pad_set_active(ghost, TRUE);
    gst_element_add_pad(bin.get(), ghost);
  }
  return bin;
}

void ClearGhostTarget(GstElement* bin, const char* name) {
  gst::PadRef ghost = gst::PadRef::Adopt(gst_element_get_static_pad(bin, name));
  gst_ghost_pad_set_target(GST_GHOST_PAD(ghost.get()), nullptr);
}

GstPadProbeReturn CountBuffer(GstPad*, GstPadProbeInfo*, gpointer counter) {
  static_cast<std::atomic<std::uint64_t>*>(counter)->fetch_add(1, std::memory_order_relaxed);
  return GST_PAD_PROBE_OK;
}

gst::PadProbe CountBuffersOn(GstElement* element, const char* pad, std::atomic<std::uint64_t>* counter) {
  const gst::PadRef p = gst::PadRef::Adopt(gst_element_get_static_pad(element, pad));
  return gst::PadProbe::Add(p.get(), GST_PAD_PROBE_TYPE_BUFFER, CountBuffer, counter);
}

std::int64_t SteadyNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Muxed output: how much, and when it last came.
struct OutputFlow {
  std::atomic<std::uint64_t> buffers{0};
  std::atomic<std::int64_t> lastMs{-1};
};

GstPadProbeReturn CountOutput(GstPad*, GstPadProbeInfo*, gpointer data) {
  auto* flow = static_cast<OutputFlow*>(data);
  flow->buffers.fetch_add(1, std::memory_order_relaxed);
  flow->lastMs.store(SteadyNowMs(), std::memory_order_relaxed);
  return GST_PAD_PROBE_OK;
}

gst::PadProbe CountOutputOf(GstElement* mux, OutputFlow* flow) {
  const gst::PadRef p = gst::PadRef::Adopt(gst_element_get_static_pad(mux, "src"));
  return gst::PadProbe::Add(p.get(), GST_PAD_PROBE_TYPE_BUFFER, CountOutput, flow);
}

// The first failure of the writer's own pipeline (an encoder that cannot
// open, a sink that cannot write), set on a streaming thread. The saved
// file takes the failures of its own parts: they stop the saving only.
struct PipelineFailure {
  std::mutex mutex;
  QString text;
  std::atomic<wm::SavedFile*> saved{nullptr};
  QString Text() {
    std::lock_guard lock(mutex);
    return text;
  }
};

// The writer's own pipeline reports its failures in the log and keeps the
// first; nothing else waits on its bus.
GstBusSyncReply OnWriterBus(GstBus*, GstMessage* message, gpointer data) {
  gst::MessagePtr owned(message);
  const GstMessageType type = GST_MESSAGE_TYPE(message);
  if (type != GST_MESSAGE_ERROR && type != GST_MESSAGE_WARNING) return GST_BUS_DROP;
  if (wm::SavedFile* saved = static_cast<PipelineFailure*>(data)->saved.load(); saved && saved->TakeError(message))
    return GST_BUS_DROP;
  GError* rawError = nullptr;
  gchar* rawDebug = nullptr;
  if (type == GST_MESSAGE_ERROR) gst_message_parse_error(message, &rawError, &rawDebug);
  else gst_message_parse_warning(message, &rawError, &rawDebug);
  gst::ErrorPtr error(rawError);
  gst::CharPtr debug(rawDebug);
  const QString text = QString::fromUtf8(error ? error->message : "unknown failure");
  WriteLog(QStringLiteral("Err - ASF Writer: ") + (type == GST_MESSAGE_WARNING ? QStringLiteral("Warning: ") : QString()) +
           text);
  if (type == GST_MESSAGE_ERROR) {
    auto* failure = static_cast<PipelineFailure*>(data);
    std::lock_guard lock(failure->mutex);
    if (failure->text.isEmpty()) failure->text = text;
  }
  return GST_BUS_DROP;
}

}  // namespace

struct TASFWriter::Impl {
  Impl();
  HRESULT Join(GstBin* into);
  void Open();
  void Detach();
  // The feed leaves the source graph it was joined to.
  void RemoveFeed();
  HRESULT Rebuild();
  HRESULT Build();
  void ClearChildren();
  void CheckStall();
  void Leave();
  void OnWebDemand(bool wanted);
  void SetLiveInput(bool live);
  void JoinWeb();
  void LeaveWeb();
  bool InGraph() const { return graph != nullptr; }
  // Joined to a graph, or serving between two graphs.
  bool Joined() const { return graph != nullptr || open; }
  // An open writer keeps the profile and header it opened with.
  HRESULT RebuildIfJoined() { return graph && !open ? Rebuild() : hr::S_OK; }

  int port = 0;
  int maxUsers = 0;
  QString fileName;
  wm::SplitRule split;
  WMProfile profile;
  bool fileSink = true;
  QString title, author, copyright, description;

  // The writer runs in a pipeline of its own, fed from the source graph
  // through `feed`, so it keeps its players and its file while that graph
  // is rebuilt.
  gst::ElementRef pipeline;
  gst::ElementRef bin;
  wm::WriterFeed feed;
  GstBin* graph = nullptr;  // where the feed is joined
  bool open = false;        // running and serving since the source graph first ran
  std::unique_ptr<wm::SavedFile> saved;
  QString savingStopped;
  std::unique_ptr<wm::StreamServer> server;
  HRESULT networkResult = hr::S_OK;
  std::unique_ptr<wm::AsfSplitter> splitter;
  // The browser stream draws from the raw tees while browsers watch.
  GstElement* videoTap = nullptr;
  GstElement* audioTap = nullptr;
  // The encoders' input queues, sized for a live source until the graph
  // says its source is a file.
  std::vector<GstElement*> inputQueues;
  bool liveInput = true;
  wm::WebmBranch web;
  QTimer webLinger;
  // While set, the browser stream runs for the relay whoever watches.
  std::optional<relay::IcecastTarget> relayTarget;
  std::unique_ptr<relay::IcecastRelay> relay;

  // A muxer that gives nothing out while encoded data goes in is reported.
  std::atomic<std::uint64_t> encoded{0};
  std::atomic<std::uint64_t> muxed{0};
  OutputFlow output;
  wm::BroadcastCondition condition = wm::BroadcastCondition::On;
  std::unique_ptr<PipelineFailure> failure = std::make_unique<PipelineFailure>();
  std::uint64_t lastEncoded = 0;  // at the muxer's last output
  std::uint64_t lastMuxed = 0;
  int stalledSeconds = 0;
  bool stallReported = false;
  QTimer stallTimer;
  HRESULT built = hr::S_OK;
  // Last, so they go before the counters and the end-of-stream wait they
  // point at.
  std::vector<gst::PadProbe> probes;
};

TASFWriter::Impl::Impl()
    : profile(SystemProfile(WMSystemProfile::V80_384PALVideo)),
      // The server and the relay outlive every joined branch.
      web({[this](std::string header) {
             if (relay) relay->PushHeader(header);
             if (server) server->PushWebHeader(std::move(header));
           },
           [this](std::string data, bool key) {
             if (relay) relay->PushData(data, key);
             if (server) server->PushWebData(std::move(data), key);
           }}) {
  InitMediaPlatform();
  wm::RegisterWmvEncoder();
  bin = NewWriterBin();
  pipeline = gst::ElementRef::Adopt(gst_pipeline_new("ASF Writer"));
  gst::BusRef bus = gst::BusRef::Adopt(gst_element_get_bus(pipeline.get()));
  gst_bus_set_sync_handler(bus.get(), &OnWriterBus, failure.get(), nullptr);
  if (!gst_bin_add(GST_BIN(pipeline.get()), bin.get()) || !feed.AddSources(GST_BIN(pipeline.get()), bin.get()))
    WriteLog(QStringLiteral("Err - ASF writer could not set up its inputs."));
  stallTimer.setInterval(1000);
  QObject::connect(&stallTimer, &QTimer::timeout, [this] { CheckStall(); });
  webLinger.setSingleShot(true);
  webLinger.setInterval(kWebLingerMs);
  QObject::connect(&webLinger, &QTimer::timeout, [this] { LeaveWeb(); });
}

TASFWriter::TASFWriter() : d_(std::make_unique<Impl>()) {}

TASFWriter::~TASFWriter() {
  d_->Leave();
  d_->ClearChildren();
  gst_element_set_state(d_->pipeline.get(), GST_STATE_NULL);
  gst::BusRef bus = gst::BusRef::Adopt(gst_element_get_bus(d_->pipeline.get()));
  gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
}

void TASFWriter::SetPort(int port) { d_->port = port; }
int TASFWriter::Port() const { return d_->port; }
void TASFWriter::SetMaxUsers(int maxUsers) { d_->maxUsers = maxUsers; }
int TASFWriter::MaxUsers() const { return d_->maxUsers; }
void TASFWriter::SetFileName(const QString& fileName) { d_->fileName = fileName; }
QString TASFWriter::FileName() const { return d_->fileName; }
void TASFWriter::SetProfile(WMSystemProfile profile) { d_->profile = SystemProfile(profile); }
void TASFWriter::SetSplit(wm::SplitRule rule) { d_->split = rule; }
bool TASFWriter::InGraph() const { return d_->InGraph(); }
HRESULT TASFWriter::PipelineResult() const { return d_->built; }
void TASFWriter::LeaveGraph() { d_->Leave(); }
void TASFWriter::DetachFromGraph() { d_->Detach(); }
bool TASFWriter::Serving() const { return d_->open; }
void TASFWriter::HoldInput(bool held) { d_->feed.Hold(held); }

void TASFWriter::SetCondition(wm::BroadcastCondition condition) {
  d_->condition = condition;
  if (d_->server) d_->server->SetCondition(condition);
}

WriterHealth TASFWriter::Health() const {
  WriterHealth h;
  h.open = d_->open;
  h.savedFile = d_->saved ? d_->saved->CurrentPath() : QString();
  h.savingStopped = d_->savingStopped;
  h.hasOutput = d_->server || !h.savedFile.isEmpty();
  h.failure = d_->failure->Text();
  h.sourceBuffers = d_->feed.SourceBuffers();
  h.msSinceSourceData = d_->feed.MsSinceSourceData();
  h.slate = d_->feed.SlateShown();
  h.packets = d_->output.buffers.load();
  const std::int64_t last = d_->output.lastMs.load();
  h.msSincePacket = last < 0 ? -1 : SteadyNowMs() - last;
  for (const auto& client : Clients()) h.bytesOut += client.bytesSent;
  return h;
}

HRESULT TASFWriter::GetCurrentProfile(WMProfile& profile) const {
  profile = d_->profile;
  return hr::S_OK;
}

HRESULT TASFWriter::ConfigureFilterUsingProfile(const WMProfile& profile) {
  if (profile.streams.empty()) return hr::NS_E_INVALID_PROFILE;
  // An open writer keeps the profile it opened with until it closes.
  if (d_->open) return hr::S_OK;
  for (const auto& s : profile.streams) {
    if (s.type == WMStreamType::Video &&
        (s.mediaType.width < 16 || s.mediaType.height < 16 || s.mediaType.width > 4096 || s.mediaType.height > 4096))
      return hr::NS_E_INVALID_PROFILE;
    if (s.type == WMStreamType::Audio && (s.mediaType.sampleRate <= 0 || s.mediaType.channels <= 0))
      return hr::NS_E_INVALID_PROFILE;
  }
  d_->profile = profile;
  return d_->RebuildIfJoined();
}

HRESULT TASFWriter::AddAttribute(int stream, const QString& name, const QString& value) {
  if (stream != 0) return hr::E_INVALIDARG;
  if (d_->open) return hr::S_OK;
  if (name == QLatin1String("Title"))
    d_->title = value;
  else if (name == QLatin1String("Author"))
    d_->author = value;
  else if (name == QLatin1String("Copyright"))
    d_->copyright = value;
  else if (name == QLatin1String("Description"))
    d_->description = value;
  else
    return hr::E_INVALIDARG;
  return d_->RebuildIfJoined();
}

HRESULT TASFWriter::RemoveSink(int index) {
  if (index != 0 || !d_->fileSink || d_->open) return hr::E_INVALIDARG;
  d_->fileSink = false;
  return d_->RebuildIfJoined();
}

bool TASFWriter::HasNetworkSink() const { return d_->server && d_->server->Running(); }

HRESULT TASFWriter::NetworkSinkResult() const { return d_->networkResult; }

HRESULT TASFWriter::GetClientCount(int& count) const {
  count = 0;
  if (!HasNetworkSink()) return hr::NS_E_INVALID_REQUEST;
  count = d_->server->ClientCount();
  return hr::S_OK;
}

void TASFWriter::SetRelay(std::optional<relay::IcecastTarget> target) { d_->relayTarget = std::move(target); }

std::optional<relay::RelayStatus> TASFWriter::GetRelayStatus() const {
  if (!d_->relay) return std::nullopt;
  return d_->relay->Status();
}

std::vector<wm::StreamClientInfo> TASFWriter::Clients() const {
  return HasNetworkSink() ? d_->server->Clients() : std::vector<wm::StreamClientInfo>{};
}

namespace wm {

HRESULT WriterBin::Join(TASFWriter& writer, GstBin* graph) { return writer.d_->Join(graph); }
gst::ElementRef WriterBin::Element(const TASFWriter& writer) { return writer.d_->feed.Bin(); }
gst::ElementRef WriterBin::Pipeline(const TASFWriter& writer) { return writer.d_->pipeline; }
void WriterBin::PrepareRun(TASFWriter& writer, bool graphIsLive) {
  writer.d_->SetLiveInput(graphIsLive);
  writer.d_->Open();
}

}  // namespace wm

HRESULT TASFWriter::Impl::Join(GstBin* into) {
  if (!into) return hr::E_POINTER;
  if (graph) return hr::NS_E_INVALID_REQUEST;
  GstElement* input = feed.Bin().get();
  if (open) {
    // Serving already: only the new source graph comes in.
    if (!gst_bin_add(into, input)) return hr::E_FAIL;
    graph = into;
    return hr::S_OK;
  }
  networkResult = hr::S_OK;
  if (port != 0 && maxUsers != 0) {
    auto opened = std::make_unique<wm::StreamServer>();
    // The server's thread asks; the branch joins and leaves on ours.
    opened->SetWebDemandHandler([this](bool wanted) {
      QMetaObject::invokeMethod(&webLinger, [this, wanted] { OnWebDemand(wanted); }, Qt::QueuedConnection);
    });
    opened->SetCondition(condition);
    const HRESULT result = opened->Start(port, maxUsers);
    networkResult = result;
    if (Failed(result)) return result;
    server = std::move(opened);
  }
  fileSink = true;
  if (!gst_bin_add(into, input)) {
    server.reset();
    return hr::E_FAIL;
  }
  // An unreachable server never stops the broadcast: the relay keeps trying.
  if (relayTarget) relay = std::make_unique<relay::IcecastRelay>(*relayTarget, nullptr);
  graph = into;
  const HRESULT result = Rebuild();
  if (Failed(result)) {
    Leave();
    return result;
  }
  stallTimer.start();
  return hr::S_OK;
}

void TASFWriter::Impl::Open() {
  if (open || !graph || Failed(built)) return;
  wm::WriterFeed::SlateFormat format;
  for (const auto& s : profile.streams) {
    if (s.type == WMStreamType::Video && !format.video) {
      format.video = true;
      format.width = s.mediaType.width;
      format.height = s.mediaType.height;
      gst_util_double_to_fraction(FrameRateOf(s.mediaType), &format.fpsN, &format.fpsD);
    } else if (s.type == WMStreamType::Audio && !format.audio) {
      format.audio = true;
      format.sampleRate = s.mediaType.sampleRate;
      format.channels = s.mediaType.channels;
    }
  }
  if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    WriteLog(QStringLiteral("Err - ASF writer could not start."));
    return;
  }
  {
    std::lock_guard lock(failure->mutex);
    failure->text.clear();
  }
  if (saved) saved->Start();
  feed.Open(format);
  open = true;
}

void TASFWriter::Impl::Detach() {
  if (!graph) return;
  // A writer that never ran has nothing to keep.
  if (!open) {
    Leave();
    return;
  }
  RemoveFeed();
}

void TASFWriter::Impl::RemoveFeed() {
  gst_element_set_state(feed.Bin().get(), GST_STATE_NULL);
  gst_bin_remove(graph, feed.Bin().get());
  graph = nullptr;
}

void TASFWriter::Impl::Leave() {
  if (!Joined()) return;
  stallTimer.stop();
  // End the inputs so the muxers write duration and index, then wait for the
  // file to be finished.
  if (open) {
    feed.Finish();
    if (saved) saved->AwaitFinish(kFileFinishTimeout);
  }
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  open = false;
  if (graph) RemoveFeed();
  LeaveWeb();
  // No more data arrives now, so the sink can close every connection.
  relay.reset();
  server.reset();
  splitter.reset();
}

void TASFWriter::Impl::ClearChildren() {
  LeaveWeb();
  videoTap = nullptr;
  audioTap = nullptr;
  inputQueues.clear();
  probes.clear();
  failure->saved = nullptr;
  saved.reset();
  GstBin* self = GST_BIN(bin.get());
  ClearGhostTarget(bin.get(), "video");
  ClearGhostTarget(bin.get(), "audio");
  for (;;) {
    GList* children = self->children;
    if (!children) break;
    auto* child = GST_ELEMENT(children->data);
    gst_element_set_state(child, GST_STATE_NULL);
    gst_bin_remove(self, child);
  }
}

HRESULT TASFWriter::Impl::Rebuild() {
  GstState state = GST_STATE_NULL;
  gst_element_get_state(bin.get(), &state, nullptr, 0);
  if (state > GST_STATE_READY) return hr::VFW_E_NOT_STOPPED;
  ClearChildren();
  built = Build();
  // No half-built pipeline stays behind: the writer then takes no input.
  if (Failed(built)) ClearChildren();
  else if (relay) JoinWeb();
  lastEncoded = encoded.load();
  lastMuxed = muxed.load();
  stalledSeconds = 0;
  stallReported = false;
  return built;
}

HRESULT TASFWriter::Impl::Build() {
  PipelineBuilder b(GST_BIN(bin.get()));
  GstElement* videoTee = nullptr;
  GstElement* audioTee = nullptr;
  for (const auto& s : profile.streams) {
    gst::PadRef input;
    if (s.type == WMStreamType::Video && !videoTee) {
      videoTee = VideoChain(b, s, input, videoTap);
      b.Target("video", input.get());
    } else if (s.type == WMStreamType::Audio && !audioTee) {
      audioTee = AudioChain(b, s, input, audioTap);
      b.Target("audio", input.get());
    }
    if (input) inputQueues.push_back(GST_PAD_PARENT(input.get()));
  }
  // A pad the profile has no stream for takes its input and drops it.
  for (auto [tee, name] : {std::pair{videoTee, "video"}, std::pair{audioTee, "audio"}}) {
    if (tee) continue;
    GstElement* drop = b.Add("fakesink");
    if (!drop) break;
    g_object_set(drop, "sync", FALSE, "async", FALSE, nullptr);
    // Not a sink of the graph: an unlinked spare pad must not hold back the
    // graph's end of stream.
    GST_OBJECT_FLAG_UNSET(drop, GST_ELEMENT_FLAG_SINK);
    b.Target(name, SinkPadOf(drop).get());
  }
  if (!b.Ok()) return b.Result();
  SetLiveInput(liveInput);
  for (GstElement* tee : {videoTee, audioTee})
    if (tee) probes.push_back(CountBuffersOn(tee, "sink", &encoded));

  gst::TagListPtr tags(gst_tag_list_new_empty());
  for (auto [tag, value] : {std::pair{GST_TAG_TITLE, &title}, std::pair{GST_TAG_ARTIST, &author},
                            std::pair{GST_TAG_COPYRIGHT, &copyright}, std::pair{GST_TAG_COMMENT, &description}})
    if (!value->isEmpty()) gst_tag_list_add(tags.get(), GST_TAG_MERGE_REPLACE, tag, value->toUtf8().constData(), nullptr);

  const bool toFile = fileSink && !fileName.isEmpty();
  const bool twoOutputs = toFile && server;
  if (toFile) {
    savingStopped.clear();
    wm::SavedFile::Events events;
    events.stopped = [this](const QString& reason) { savingStopped = reason; };
    events.muxed = [this] {
      muxed.fetch_add(1, std::memory_order_relaxed);
      output.buffers.fetch_add(1, std::memory_order_relaxed);
      output.lastMs.store(SteadyNowMs(), std::memory_order_relaxed);
    };
    saved = std::make_unique<wm::SavedFile>(fileName, split, std::move(events));
    if (const HRESULT result = saved->Build(GST_BIN(bin.get()), videoTee, audioTee, tags.get()); Failed(result))
      return result;
    failure->saved = saved.get();
  }
  if (server) {
    server->SetPageText({title.toStdString(), description.toStdString()});
    GstElement* mux = AddMuxer(b, true, videoTee, audioTee, tags.get(), twoOutputs);
    GstElement* sink = b.Add("appsink");
    if (!b.Link(mux, sink)) return b.Result();
    // The feed's sinks in the source graph keep the pace; what reaches the
    // network sink goes out as soon as it is muxed.
    g_object_set(sink, "sync", FALSE, "async", FALSE, "enable-last-sample", FALSE, nullptr);
    probes.push_back(CountBuffersOn(mux, "src", &muxed));
    probes.push_back(CountOutputOf(mux, &output));
    wm::StreamServer* net = server.get();
    splitter = std::make_unique<wm::AsfSplitter>(
        wm::AsfContentDescription{title, author, copyright, description}, [net](std::string header, const wm::AsfHeaderInfo& info) { net->PushHeader(std::move(header), info); },
        [net](std::string packet, bool key) { net->PushPacket(std::move(packet), key); });
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = [](GstAppSink* appsink, gpointer data) -> GstFlowReturn {
      gst::SamplePtr sample(gst_app_sink_pull_sample(appsink));
      if (!sample) return GST_FLOW_OK;
      GstBuffer* buffer = gst_sample_get_buffer(sample.get());
      GstMapInfo map;
      if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        static_cast<wm::AsfSplitter*>(data)->Feed(map.data, map.size);
        gst_buffer_unmap(buffer, &map);
      }
      return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, splitter.get(), nullptr);
  }
  return b.Result();
}

void TASFWriter::Impl::SetLiveInput(bool live) {
  liveInput = live;
  for (GstElement* q : inputQueues)
    g_object_set(q, "max-size-time", live ? kInputQueueTime : kFileInputQueueTime, nullptr);
}

void TASFWriter::Impl::OnWebDemand(bool wanted) {
  if (!wanted) {
    if (!relay) webLinger.start();
    return;
  }
  webLinger.stop();
  JoinWeb();
}

void TASFWriter::Impl::JoinWeb() {
  if (web.Joined() || !Joined() || Failed(built)) return;
  wm::WebmBranch::Settings settings;
  for (const auto& s : profile.streams) {
    if (s.type == WMStreamType::Video) {
      settings.videoBitrate = static_cast<int>(std::max<std::uint32_t>(s.bitrate, 32000));
      // New viewers start at the last key frame: at most 2 s back.
      const double fps = FrameRateOf(s.mediaType);
      settings.keyFrameDistance =
          std::max(1, static_cast<int>(std::lround(fps * std::min<std::uint32_t>(s.keyFrameSpacingMs, 2000) / 1000.0)));
    } else if (s.type == WMStreamType::Audio) {
      settings.audioBitrate = std::clamp(static_cast<int>(s.mediaType.audioBitrate), 32000, 128000);
    }
  }
  web.Join(GST_BIN(bin.get()), videoTap, audioTap, settings);
}

void TASFWriter::Impl::LeaveWeb() {
  webLinger.stop();
  if (!web.Joined()) return;
  web.Leave();
  if (server) server->ResetWeb();
}

void TASFWriter::Impl::CheckStall() {
  const std::uint64_t encodedNow = encoded.load();
  const std::uint64_t muxedNow = muxed.load();
  const bool hasOutput = (saved && !saved->CurrentPath().isEmpty()) || server;
  if (saved && open) {
    std::uint64_t bitsPerSecond = 0;
    for (const auto& s : profile.streams) bitsPerSecond += s.bitrate;
    saved->Check(bitsPerSecond / 8);
  }
  if (muxedNow != lastMuxed) {
    if (stallReported) WriteLog(QStringLiteral("Inf - ASF writer output resumed."));
    stalledSeconds = 0;
    stallReported = false;
    lastEncoded = encodedNow;
  } else if (hasOutput && encodedNow != lastEncoded) {
    // Encoded data went in since the muxer last gave anything out.
    if (++stalledSeconds >= kStallSeconds && !stallReported) {
      WriteLog(QStringLiteral("Err - ASF writer stalled: no muxed data for %1 s although the encoders delivered.")
                   .arg(stalledSeconds));
      stallReported = true;
    }
  }
  lastMuxed = muxedNow;
}

}  // namespace vantora
