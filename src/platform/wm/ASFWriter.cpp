/*
 * Takes raw picture and sound from a source graph, encodes them in a separate GStreamer pipeline
 * and hands the result to a list of outputs. Join places the feed in the graph, creates the
 * outputs and builds the encoding; PrepareRun then calls Open, which starts everything. Once
 * `open` is set, Detach can release the source graph and a later Join can attach another while the
 * outputs carry on. Leave finishes the outputs, stops the pipeline and closes the server, in that
 * order. The public methods mostly forward to Impl, which holds the state.
 */
#include "platform/wm/ASFWriter.h"

#include <gst/gst.h>

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "common/Log.h"
#include "platform/GstHandles.h"
#include "platform/MediaPlatform.h"
#include "platform/wm/AsfLiveHeader.h"
#include "platform/wm/BrowserOutput.h"
#include "platform/wm/EncoderChains.h"
#include "platform/wm/NetworkOutput.h"
#include "platform/wm/RelayOutput.h"
#include "platform/wm/RtmpOutput.h"
#include "platform/wm/SavedFileOutput.h"
#include "platform/wm/StallWatch.h"
#include "platform/wm/StreamServer.h"
#include "platform/wm/H264Stream.h"
#include "platform/wm/HlsOutput.h"
#include "platform/wm/WebmStream.h"
#include "platform/wm/WebrtcOutput.h"
#include "platform/wm/WmvEncoder.h"
#include "platform/wm/WriterBin.h"
#include "platform/wm/WriterBus.h"
#include "platform/wm/WriterCounters.h"
#include "platform/wm/WriterFeed.h"
#include "platform/wm/WriterOutput.h"

namespace vantora {
namespace {

// How long leaving the graph waits for the file to be finished.
constexpr auto kFileFinishTimeout = std::chrono::seconds(5);

// The ghost pads start without a target, so the bin has its two inputs before any encoder exists
// and keeps them while Build replaces the chains. gst_element_add_pad hands each pad over to the
// bin.
gst::ElementRef NewWriterBin() {
  auto bin = gst::ElementRef::Adopt(gst_bin_new("ASF Writer"));
  for (const char* name : {"video", "audio"}) {
    GstPad* ghost = gst_ghost_pad_new_no_target(name, GST_PAD_SINK);
    gst_pad_set_active(ghost, TRUE);
    gst_element_add_pad(bin.get(), ghost);
  }
  return bin;
}

// Only the first video and the first audio stream count. With video streams of 320 by 240 and then
// 640 by 480, the slate gets 320 by 240. The frame rate becomes a fraction: 12.5 turns into 25/2.
wm::WriterFeed::SlateFormat SlateFormatOf(const WMProfile& profile) {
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
  return format;
}

}  // namespace

struct TASFWriter::Impl {
  Impl();
  ~Impl();
  MediaResult Join(GstBin* into);
  void Open();
  void Detach();
  // The feed leaves the source graph it was joined to.
  void RemoveFeed();
  // The outputs this writer delivers to, as it is set up now.
  void MakeOutputs();
  void DropOutput(wm::WriterOutput* output);
  void DropOutputs();
  // Builds the encoding for the profile and joins every output to it.
  MediaResult Build();
  // Every output leaves and the encoding goes.
  void Clear();
  void CheckStall();
  void Leave();
  void SetLiveInput(bool live) { chains.SetLiveInput(live); }
  bool InGraph() const { return graph != nullptr; }
  // Joined to a graph, or serving between two graphs.
  bool Joined() const { return graph != nullptr || open; }
  // An open writer keeps the profile and header it opened with.
  MediaResult RebuildIfJoined() { return graph && !open ? Build() : hr::S_OK; }
  // A joined, unopened writer answers a change that needs no build with
  // the last build's result.
  MediaResult ResultIfJoined() const { return graph && !open ? built : hr::S_OK; }
  bool Delivering() const;

  int port = 0;
  int maxUsers = 0;
  QString fileName;
  wm::SplitRule split;
  WMProfile profile;
  // Join sets this to true again whenever it starts a writer that is not open, so a removal
  // through RemoveSink holds for the current join only.
  bool fileSink = true;
  wm::AsfContentDescription texts;
  // While set, the browser stream runs for the relay whoever watches.
  std::optional<relay::IcecastTarget> relayTarget;
  // While set, the H.264 stream runs for the push whoever watches.
  std::optional<wm::RtmpTarget> rtmpTarget;
  wm::WebrtcNetwork webrtcNetwork;
  wm::BroadcastCondition condition = wm::BroadcastCondition::On;

  // The writer runs in a pipeline of its own, fed from the source graph
  // through `feed`, so it keeps its players and its file while that graph
  // is rebuilt.
  gst::ElementRef pipeline;
  gst::ElementRef bin;
  wm::WriterFeed feed;
  std::unique_ptr<wm::WriterBus> bus;
  // A borrowed pointer, null between graphs. The graph must still exist when RemoveFeed runs,
  // because the feed is taken out of it there.
  GstBin* graph = nullptr;  // where the feed is joined
  bool open = false;        // running and serving since the source graph first ran
  // Shared with the encoder chains and the outputs. The pointer is const, so Health reads the same
  // counters across rebuilds.
  const std::shared_ptr<wm::WriterCounters> counters = std::make_shared<wm::WriterCounters>();
  wm::EncoderChains chains;
  wm::WebmStream webm;
  wm::H264Stream h264;
  // Starts as success, so PipelineResult reports no failure before the first build.
  MediaResult built = hr::S_OK;

  // The HTTP server on Port, shared by the outputs that serve there.
  std::shared_ptr<wm::StreamServer> server;
  MediaResult networkResult = hr::S_OK;
  // After the encoding they join, so they leave before it goes.
  std::vector<std::unique_ptr<wm::WriterOutput>> outputs;
  // These three point into `outputs` and own nothing. They are null while the output is absent and
  // must be cleared when it is dropped.
  wm::SavedFileOutput* savedFile = nullptr;
  wm::RelayOutput* relay = nullptr;
  wm::RtmpOutput* rtmp = nullptr;
  // Kept after the file output has gone, so the reason can still be read. It is cleared when the
  // next saved file output is created.
  QString savingStopped;

  wm::StallWatch stall;
  QTimer stallTimer;
};

TASFWriter::Impl::Impl() : profile(SystemProfile(WMSystemProfile::V80_384PALVideo)) {
  InitMediaPlatform();
  wm::RegisterWmvEncoder();
  bin = NewWriterBin();
  pipeline = gst::ElementRef::Adopt(gst_pipeline_new("ASF Writer"));
  bus = std::make_unique<wm::WriterBus>(pipeline.get());
  if (!gst_bin_add(GST_BIN(pipeline.get()), bin.get()) || !feed.AddSources(GST_BIN(pipeline.get()), bin.get()))
    WriteLog(QStringLiteral("Err - ASF writer could not set up its inputs."));
  // The check runs once a second from a successful Join until Leave, also before Open and between
  // two graphs. The timer is a member, so the callback's `this` cannot outlive the writer.
  stallTimer.setInterval(1000);
  QObject::connect(&stallTimer, &QTimer::timeout, [this] { CheckStall(); });
}

// Leave does nothing for a writer that is not joined, and it does not remove the encoder chains,
// so Clear must follow. GStreamer requires the pipeline to be in the NULL state before its last
// reference goes.
TASFWriter::Impl::~Impl() {
  Leave();
  Clear();
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
}

TASFWriter::TASFWriter() : d_(std::make_unique<Impl>()) {}

TASFWriter::~TASFWriter() = default;

// Port, user limit, file name and split rule are only stored. Join and MakeOutputs read them when
// an unopened writer joins, so a change while joined waits for the next such join.
void TASFWriter::SetPort(int port) { d_->port = port; }
int TASFWriter::Port() const { return d_->port; }
void TASFWriter::SetMaxUsers(int maxUsers) { d_->maxUsers = maxUsers; }
int TASFWriter::MaxUsers() const { return d_->maxUsers; }
void TASFWriter::SetFileName(const QString& fileName) { d_->fileName = fileName; }
QString TASFWriter::FileName() const { return d_->fileName; }
void TASFWriter::SetProfile(WMSystemProfile profile) { d_->profile = SystemProfile(profile); }
void TASFWriter::SetSplit(wm::SplitRule rule) { d_->split = rule; }
bool TASFWriter::InGraph() const { return d_->InGraph(); }
MediaResult TASFWriter::PipelineResult() const { return d_->built; }
void TASFWriter::LeaveGraph() { d_->Leave(); }
void TASFWriter::DetachFromGraph() { d_->Detach(); }
bool TASFWriter::Serving() const { return d_->open; }
void TASFWriter::HoldInput(bool held) { d_->feed.Hold(held); }

// The condition is stored as well as passed on, because a server created by a later Join must be
// given it before it starts.
void TASFWriter::SetCondition(wm::BroadcastCondition condition) {
  d_->condition = condition;
  if (d_->server) d_->server->SetCondition(condition);
}

WriterHealth TASFWriter::Health() const {
  WriterHealth h;
  h.open = d_->open;
  h.savedFile = d_->savedFile ? d_->savedFile->CurrentPath() : QString();
  h.savingStopped = d_->savingStopped;
  h.hasOutput = d_->Delivering();
  h.failure = d_->bus->Failure();
  h.sourceBuffers = d_->feed.SourceBuffers();
  h.msSinceSourceData = d_->feed.MsSinceSourceData();
  h.slate = d_->feed.SlateShown();
  h.droppedPictures = d_->feed.DroppedPictures();
  h.packets = d_->counters->muxed.load();
  h.msSincePacket = d_->counters->MsSinceMuxed();
  h.encodedBuffers = d_->counters->encoded.load();
  h.streamedBytes = d_->counters->streamedBytes.load();
  // The sum covers the clients connected now, so it can fall: clients with 3000 and 5000 bytes
  // give 8000, and when the second leaves, 3000 remain. `streamedBytes` is a counter of its own
  // and does not depend on this list.
  for (const auto& client : Clients()) h.bytesOut += client.bytesSent;
  return h;
}

MediaResult TASFWriter::GetCurrentProfile(WMProfile& profile) const {
  profile = d_->profile;
  return hr::S_OK;
}

MediaResult TASFWriter::ConfigureFilterUsingProfile(const WMProfile& profile) {
  if (profile.streams.empty()) return hr::NS_E_INVALID_PROFILE;
  // An open writer keeps the profile it opened with until it closes.
  if (d_->open) return hr::S_OK;
  // All streams are checked before the profile is stored, so a rejected one leaves the current
  // profile in place. Both limits are inclusive: 16 and 4096 pass, 15 and 4097 fail.
  for (const auto& s : profile.streams) {
    if (s.type == WMStreamType::Video &&
        (s.mediaType.width < 16 || s.mediaType.height < 16 || s.mediaType.width > 4096 || s.mediaType.height > 4096))
      return hr::NS_E_INVALID_PROFILE;
    if (s.type == WMStreamType::Audio && (s.mediaType.sampleRate <= 0 || s.mediaType.channels <= 0))
      return hr::NS_E_INVALID_PROFILE;
  }
  d_->profile = profile;
  // Outside a graph this returns success without building. In a graph, a failed build is returned,
  // yet the new profile stays stored.
  return d_->RebuildIfJoined();
}

MediaResult TASFWriter::AddAttribute(int stream, const QString& name, const QString& value) {
  if (stream != 0) return hr::E_INVALIDARG;
  // An open writer answers with success but drops the value, because the outputs received their
  // texts in Open. This comes before the name is looked at, so an unknown name also succeeds then.
  if (d_->open) return hr::S_OK;
  if (name == QLatin1String("Title"))
    d_->texts.title = value;
  else if (name == QLatin1String("Author"))
    d_->texts.author = value;
  else if (name == QLatin1String("Copyright"))
    d_->texts.copyright = value;
  else if (name == QLatin1String("Description"))
    d_->texts.description = value;
  else
    return hr::E_INVALIDARG;
  // The outputs read the texts when the writer starts.
  return d_->ResultIfJoined();
}

MediaResult TASFWriter::RemoveSink(int index) {
  // A second removal fails, because `fileSink` is already false. An open writer refuses too, since
  // its file is being written.
  if (index != 0 || !d_->fileSink || d_->open) return hr::E_INVALIDARG;
  d_->fileSink = false;
  // std::exchange clears `savedFile` before DropOutput destroys the object, so the member is not
  // left pointing at it.
  if (d_->savedFile) d_->DropOutput(std::exchange(d_->savedFile, nullptr));
  return d_->ResultIfJoined();
}

bool TASFWriter::HasNetworkSink() const { return d_->server && d_->server->Running(); }

MediaResult TASFWriter::NetworkSinkResult() const { return d_->networkResult; }

MediaResult TASFWriter::GetClientCount(int& count) const {
  // Set first, so the caller reads 0 even when the request fails for want of a running server.
  count = 0;
  if (!HasNetworkSink()) return hr::NS_E_INVALID_REQUEST;
  count = d_->server->ClientCount();
  return hr::S_OK;
}

void TASFWriter::SetRelay(std::optional<relay::IcecastTarget> target) { d_->relayTarget = std::move(target); }

void TASFWriter::SetRtmpPush(std::optional<wm::RtmpTarget> target) { d_->rtmpTarget = std::move(target); }

std::optional<wm::RtmpStatus> TASFWriter::GetRtmpStatus() const {
  return d_->rtmp ? std::optional(d_->rtmp->Status()) : std::nullopt;
}

void TASFWriter::SetWebrtcNetwork(wm::WebrtcNetwork network) { d_->webrtcNetwork = std::move(network); }

std::optional<relay::RelayStatus> TASFWriter::GetRelayStatus() const {
  return d_->relay ? d_->relay->Status() : std::nullopt;
}

bool TASFWriter::DisconnectClient(const std::string& address) {
  return HasNetworkSink() && d_->server->Disconnect(address);
}

std::vector<wm::StreamClientInfo> TASFWriter::Clients() const {
  return HasNetworkSink() ? d_->server->Clients() : std::vector<wm::StreamClientInfo>{};
}

namespace wm {

MediaResult WriterBin::Join(TASFWriter& writer, GstBin* graph) { return writer.d_->Join(graph); }
// This is the feed's bin, the part that sits inside the source graph. The encoders and outputs
// live in the separate pipeline that the next method returns.
gst::ElementRef WriterBin::Element(const TASFWriter& writer) { return writer.d_->feed.Bin(); }
gst::ElementRef WriterBin::Pipeline(const TASFWriter& writer) { return writer.d_->pipeline; }
void WriterBin::PrepareRun(TASFWriter& writer, bool graphIsLive) {
  // Must come before Open, which starts the pipeline. Open returns at once for a writer already
  // serving, so a second graph's run does not restart it.
  writer.d_->SetLiveInput(graphIsLive);
  writer.d_->Open();
}

}  // namespace wm

MediaResult TASFWriter::Impl::Join(GstBin* into) {
  if (!into) return hr::E_POINTER;
  if (graph) return hr::NS_E_INVALID_REQUEST;
  GstElement* input = feed.Bin().get();
  // The pipeline, outputs, server and stall timer have kept running since Detach, so nothing is
  // built or started again.
  if (open) {
    // Serving already: only the new source graph comes in.
    if (!gst_bin_add(into, input)) return hr::E_FAIL;
    feed.Rejoin();
    graph = into;
    return hr::S_OK;
  }
  networkResult = hr::S_OK;
  // Both values must be non-zero: port 8080 with a limit of 0 opens no server and still leaves
  // `networkResult` at success. The server starts before the graph is touched, so a failure here
  // needs no undoing, and `server` is set only once it runs.
  if (port != 0 && maxUsers != 0) {
    auto opened = std::make_shared<wm::StreamServer>();
    opened->SetCondition(condition);
    const MediaResult result = opened->Start(port, maxUsers);
    networkResult = result;
    if (Failed(result)) return result;
    server = std::move(opened);
  }
  fileSink = true;
  if (!gst_bin_add(into, input)) {
    server.reset();
    return hr::E_FAIL;
  }
  // Must be set before Build can fail: Leave returns early when neither `graph` nor `open` is set,
  // and would then leave the feed, the outputs and the server behind.
  graph = into;
  MakeOutputs();
  const MediaResult result = Build();
  if (Failed(result)) {
    Leave();
    return result;
  }
  stallTimer.start();
  return hr::S_OK;
}

void TASFWriter::Impl::MakeOutputs() {
  // A new output goes here: one more class implementing WriterOutput.
  if (fileSink && !fileName.isEmpty()) {
    savingStopped.clear();
    auto saved = std::make_unique<wm::SavedFileOutput>(fileName, split,
                                                       [this](const QString& reason) { savingStopped = reason; });
    // The plain pointer has to be taken before the move, which empties `saved`. The relay and the
    // RTMP push below do the same.
    savedFile = saved.get();
    outputs.push_back(std::move(saved));
  }
  // The four outputs share one server on one port, each holding a reference to it.
  if (server) {
    outputs.push_back(std::make_unique<wm::NetworkOutput>(server));
    outputs.push_back(std::make_unique<wm::BrowserOutput>(server));
    outputs.push_back(std::make_unique<wm::WebrtcOutput>(server, webrtcNetwork));
    outputs.push_back(std::make_unique<wm::HlsOutput>(server));
  }
  if (relayTarget) {
    auto pushed = std::make_unique<wm::RelayOutput>(*relayTarget);
    relay = pushed.get();
    outputs.push_back(std::move(pushed));
  }
  if (rtmpTarget) {
    auto pushed = std::make_unique<wm::RtmpOutput>(*rtmpTarget);
    rtmp = pushed.get();
    outputs.push_back(std::move(pushed));
  }
}

MediaResult TASFWriter::Impl::Build() {
  GstState state = GST_STATE_NULL;
  // The zero timeout reads the state without waiting for a change to finish. NULL and READY allow
  // a build; PAUSED and PLAYING are refused, since elements would be replaced under running data.
  gst_element_get_state(bin.get(), &state, nullptr, 0);
  if (state > GST_STATE_READY) return hr::VFW_E_NOT_STOPPED;
  // Takes the previous encoding out first, so a second profile does not add its chains beside the
  // old ones. The output objects stay in the list and join the new encoding below.
  Clear();
  built = chains.Build(GST_BIN(bin.get()), profile, counters);
  if (Succeeded(built)) {
    // Both streams attach to the raw tees of the new chains, so they come after the chains and
    // before the outputs, which receive pointers to them in `taps`.
    webm.Attach(GST_BIN(bin.get()), chains.RawVideoTee(), chains.RawAudioTee(), profile);
    h264.Attach(GST_BIN(bin.get()), chains.RawVideoTee(), chains.RawAudioTee(), profile);
    wm::WriterTaps taps;
    taps.bin = GST_BIN(bin.get());
    taps.videoTee = chains.VideoTee();
    taps.audioTee = chains.AudioTee();
    taps.rawVideoTee = chains.RawVideoTee();
    taps.rawAudioTee = chains.RawAudioTee();
    // True only when a saved file and the HTTP server are both set up; a file alone gives false.
    taps.sharedTees = savedFile && server;
    taps.webm = &webm;
    taps.h264 = &h264;
    taps.counters = counters;
    for (const auto& output : outputs) {
      // The first failure ends the loop, and only outputs that have joined get bus messages routed
      // to them. The Clear below still calls Forget and Leave on the whole list, so both must
      // accept an output that did not join.
      built = output->Join(taps);
      if (Failed(built)) break;
      bus->Route(output.get());
    }
  }
  // No half-built pipeline stays behind: the writer then takes no input.
  if (Failed(built)) Clear();
  // The counters are not reset by a build, so the watch starts from their present values: with 500
  // buffers already encoded, only those after 500 count as progress.
  stall.Reset(counters->encoded.load(), counters->muxed.load());
  return built;
}

// The order is the reverse of Build: outputs first, as they hang on the streams and tees, then the
// two streams, then the chains. The output objects stay in `outputs`, ready to join again.
void TASFWriter::Impl::Clear() {
  for (const auto& output : outputs) {
    bus->Forget(output.get());
    output->Leave();
  }
  webm.Detach();
  h264.Detach();
  chains.Clear(GST_BIN(bin.get()));
}

void TASFWriter::Impl::DropOutput(wm::WriterOutput* output) {
  bus->Forget(output);
  output->Leave();
  // Erasing destroys the output, so the pointer passed in is no longer valid after this call.
  std::erase_if(outputs, [output](const auto& o) { return o.get() == output; });
}

// Drops from the back, so the outputs leave in the reverse of the order in which they were made.
// DropOutput shortens the list each time, which ends the loop.
void TASFWriter::Impl::DropOutputs() {
  while (!outputs.empty()) DropOutput(outputs.back().get());
  savedFile = nullptr;
  relay = nullptr;
  rtmp = nullptr;
}

bool TASFWriter::Impl::Delivering() const {
  return std::any_of(outputs.begin(), outputs.end(), [](const auto& o) { return o->Delivering(); });
}

void TASFWriter::Impl::Open() {
  // Does nothing when already open, outside a graph or after a failed build, so it can be called
  // for each run of the graph.
  if (open || !graph || Failed(built)) return;
  // Only an outright failure stops here; a state change still in progress counts as started.
  // `open` stays false on failure, so a later run may try again.
  if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    WriteLog(QStringLiteral("Err - ASF writer could not start."));
    return;
  }
  bus->ClearFailure();
  // The outputs receive the header texts before the feed is opened with the slate format taken
  // from the profile.
  for (const auto& output : outputs) output->Start(texts);
  feed.Open(SlateFormatOf(profile));
  open = true;
}

void TASFWriter::Impl::Detach() {
  if (!graph) return;
  // A writer that never ran has nothing to keep.
  if (!open) {
    Leave();
    return;
  }
  // Only the feed goes. `open` stays true, so Serving still holds while InGraph does not.
  RemoveFeed();
}

// Needs a non-null `graph`, which both callers check. The feed must be in the NULL state before it
// is removed, and its own reference keeps the bin alive for the next Join.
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
    // The outputs are finished one after another, each with its own limit of five seconds, so two
    // slow outputs may take ten.
    for (const auto& output : outputs) output->Finish(kFileFinishTimeout);
  }
  // Stopping the pipeline ends its streaming threads, so no data is on its way into the outputs
  // when they are destroyed below. The encoder chains stay in the bin until the next Clear.
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  open = false;
  if (graph) RemoveFeed();
  DropOutputs();
  webm.Detach();
  h264.Detach();
  // No more data arrives now, so the sink can close every connection.
  if (server) server->Stop();
  // The outputs have already given up their references in DropOutputs. With the pointer empty, the
  // client queries answer as for a writer without a network sink.
  server.reset();
}

void TASFWriter::Impl::CheckStall() {
  if (open) {
    std::uint64_t bitsPerSecond = 0;
    // The stream bitrates are added up and passed on as bytes per second: 300000 and 64000 bits
    // make 364000, which gives 45500.
    for (const auto& s : profile.streams) bitsPerSecond += s.bitrate;
    for (const auto& output : outputs) output->Check(bitsPerSecond / 8);
  }
  // Runs for an unopened writer as well. Delivering is false for an empty output list, which tells
  // the watch that nothing is being delivered.
  stall.Tick(counters->encoded.load(), counters->muxed.load(), Delivering());
}

}  // namespace vantora
