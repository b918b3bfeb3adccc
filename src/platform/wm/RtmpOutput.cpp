#include "platform/wm/RtmpOutput.h"

#include <gst/gst.h>

#include <QMetaObject>
#include <QString>

#include <utility>
#include <vector>

#include "common/Log.h"
#include "platform/GstHandles.h"
#include "platform/relay/IcecastRelay.h"
#include "platform/wm/BranchTap.h"

namespace vantora::wm {
namespace {

// A server that takes the stream slower than it comes loses the oldest data
// here instead of holding the H.264 stream's tees.
constexpr const char* kInputQueue =
    "queue leaky=downstream max-size-buffers=0 max-size-bytes=0 max-size-time=2000000000";

std::string Description(bool video, bool audio) {
  std::string d = "flvmux name=mux streamable=true ! rtmp2sink name=sink async=false sync=false ";
  if (video) d += std::string(kInputQueue) + " name=video ! h264parse ! mux. ";
  if (audio) d += std::string(kInputQueue) + " name=audio ! aacparse ! mux. ";
  return d;
}

std::string ReasonOf(GstMessage* message) {
  GError* raw = nullptr;
  gchar* debug = nullptr;
  gst_message_parse_error(message, &raw, &debug);
  const gst::ErrorPtr error(raw);
  const gst::CharPtr debugOwner(debug);
  return error ? error->message : "unknown error";
}

// Whatever a server or a library says goes to the log without the key.
QString WithoutKey(std::string text, const std::string& key) {
  if (!key.empty()) {
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at))
      text.replace(at, key.size(), "********");
  }
  return QString::fromStdString(text);
}

}  // namespace

// Shared by the output, the bus handler and the sink's probe, for one
// connection; `receiver` is cleared before the connection's elements go,
// so nothing is reported for it after that.
struct RtmpOutput::Watch {
  std::mutex mutex;
  QObject* receiver = nullptr;
  RtmpOutput* output = nullptr;
  GstElement* bin = nullptr;  // identity only
  int generation = 0;
  bool failed = false;
  bool live = false;
  int mediaBuffers = 0;
};

struct RtmpOutput::Push {
  gst::ElementRef bin;
  std::vector<std::unique_ptr<BranchTap>> taps;
  gst::PadProbe sinkProbe;
};

// rtmp2sink holds the first buffer after its headers until the server has
// taken the connection and the publish: once a second one reaches it, the
// first was sent.
GstPadProbeReturn RtmpOutput::CountSentBuffers(GstPad*, GstPadProbeInfo* info, gpointer data) {
  const GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  if (GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_HEADER)) return GST_PAD_PROBE_OK;
  auto& watch = **static_cast<std::shared_ptr<Watch>*>(data);
  std::lock_guard lock(watch.mutex);
  if (watch.live || ++watch.mediaBuffers < 2 || !watch.receiver) return GST_PAD_PROBE_OK;
  watch.live = true;
  QMetaObject::invokeMethod(
      watch.receiver, [output = watch.output, generation = watch.generation] { output->OnLive(generation); },
      Qt::QueuedConnection);
  return GST_PAD_PROBE_OK;
}

namespace {

void DropWatch(gpointer data) { delete static_cast<std::shared_ptr<RtmpOutput::Watch>*>(data); }

}  // namespace

RtmpOutput::RtmpOutput(RtmpTarget target) : target_(std::move(target)), server_(ParseRtmpServer(target_.serverUrl)) {
  retry_.setSingleShot(true);
  QObject::connect(&retry_, &QTimer::timeout, &context_, [this] { Connect(); });
}

RtmpOutput::~RtmpOutput() { Leave(); }

std::chrono::seconds RtmpOutput::RetryDelay(int attempt) { return relay::IcecastRelay::RetryDelay(attempt); }

void RtmpOutput::Report(RtmpState state, int attempt) { status_ = {state, attempt}; }

MediaResult RtmpOutput::Join(const WriterTaps& taps) {
  Leave();
  if (!taps.h264) return hr::E_POINTER;
  failures_ = 0;
  live_ = false;
  lastReason_.clear();
  if (!server_ || !IsUsableStreamKey(target_.streamKey)) {
    // Said once, not at every rebuild; the broadcast goes on without the push.
    if (!invalidSaid_)
      WriteLog(!server_ ? QStringLiteral("Err - RTMP push: the server URL is not an rtmp:// address: ") +
                            WithoutKey(target_.serverUrl, target_.streamKey)
                        : QStringLiteral("Err - RTMP push: the stream key is empty or has spaces."));
    invalidSaid_ = true;
    Report(RtmpState::Invalid, 1);
    return hr::S_OK;
  }
  // A stream that cannot be built is logged by its branch; the broadcast
  // goes on without the push.
  if (Failed(taps.h264->Subscribe(subscription_, taps_))) {
    Report(RtmpState::Stopped, 1);
    return hr::S_OK;
  }
  Report(RtmpState::Connecting, 1);
  Connect();
  return hr::S_OK;
}

void RtmpOutput::Leave() {
  retry_.stop();
  Disconnect();
  subscription_.Cancel();
  taps_ = {};
  if (status_.state != RtmpState::Invalid) Report(RtmpState::Stopped, status_.attempt);
}

void RtmpOutput::Connect() {
  if (!subscription_ || push_) return;
  gst::ElementRef bin =
      ParseBranchBin(Description(taps_.videoTee, taps_.audioTee), "RTMP Push", QStringLiteral("RTMP push"));
  if (!bin) {
    Report(RtmpState::Stopped, status_.attempt);
    return;
  }
  const gst::ElementRef sink = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(bin.get()), "sink"));
  gst_util_set_object_arg(G_OBJECT(sink.get()), "scheme", server_->secure ? "rtmps" : "rtmp");
  g_object_set(sink.get(), "host", server_->host.c_str(), "port", server_->port, "application",
               server_->application.c_str(), "stream", target_.streamKey.c_str(), nullptr);

  std::vector<std::pair<GstElement*, GstPad*>> inputs;
  for (auto [tee, name] : {std::pair{taps_.videoTee, "video"}, std::pair{taps_.audioTee, "audio"}})
    if (tee) inputs.emplace_back(tee, AddBranchInput(bin.get(), name));

  auto watch = std::make_shared<Watch>();
  watch->receiver = &context_;
  watch->output = this;
  watch->bin = bin.get();
  watch->generation = ++generation_;
  auto push = std::make_unique<Push>();
  const gst::PadRef sinkPad = gst::PadRef::Adopt(gst_element_get_static_pad(sink.get(), "sink"));
  push->sinkProbe = gst::PadProbe::AddOwning(sinkPad.get(), GST_PAD_PROBE_TYPE_BUFFER, CountSentBuffers,
                                             new std::shared_ptr<Watch>(watch), DropWatch);
  if (!gst_bin_add(taps_.bin, bin.get())) {
    WriteLog(QStringLiteral("Err - RTMP push could not join the H.264 stream."));
    Report(RtmpState::Stopped, status_.attempt);
    return;
  }
  push->bin = std::move(bin);
  {
    std::lock_guard lock(watchMutex_);
    watch_ = watch;
  }
  push_ = std::move(push);
  // Running before the first data arrives: a branch that still flushes
  // would hand the tee an error. The sink starts connecting now.
  gst_element_sync_state_with_parent(push_->bin.get());
  for (auto& [tee, input] : inputs) {
    auto tap = std::make_unique<BranchTap>();
    if (Failed(tap->Link(tee, input))) {
      WriteLog(QStringLiteral("Err - RTMP push could not be linked to the H.264 stream."));
      Disconnect();
      Report(RtmpState::Stopped, status_.attempt);
      return;
    }
    push_->taps.push_back(std::move(tap));
  }
}

void RtmpOutput::Disconnect() {
  if (!push_) return;
  std::shared_ptr<Watch> watch;
  {
    std::lock_guard lock(watchMutex_);
    watch = watch_;
  }
  if (watch) {
    // What the connection posts from here on is claimed and not acted on.
    std::lock_guard lock(watch->mutex);
    watch->receiver = nullptr;
    watch->failed = true;
  }
  push_->taps.clear();
  push_->sinkProbe.remove();
  gst_element_set_state(push_->bin.get(), GST_STATE_NULL);
  gst_bin_remove(taps_.bin, push_->bin.get());
  push_.reset();
  std::lock_guard lock(watchMutex_);
  watch_.reset();
}

bool RtmpOutput::TakeError(GstMessage* message) {
  if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) return false;
  std::shared_ptr<Watch> watch;
  {
    std::lock_guard lock(watchMutex_);
    watch = watch_;
  }
  if (!watch) return false;
  std::lock_guard lock(watch->mutex);
  if (!gst_object_has_as_ancestor(GST_MESSAGE_SRC(message), GST_OBJECT(watch->bin))) return false;
  // One broken connection can post more than one error (the sink's and its
  // muxer's flow error): the first alone reconnects.
  if (watch->failed || !watch->receiver) return true;
  watch->failed = true;
  QMetaObject::invokeMethod(
      watch->receiver,
      [output = watch->output, generation = watch->generation, reason = ReasonOf(message)] {
        output->OnFailed(generation, reason);
      },
      Qt::QueuedConnection);
  return true;
}

void RtmpOutput::OnLive(int generation) {
  if (generation != generation_ || !push_) return;
  live_ = true;
  lastReason_.clear();
  WriteLog(QStringLiteral("Inf - RTMP push live: ") + WithoutKey(server_->Address(), target_.streamKey));
  Report(RtmpState::Live, status_.attempt);
}

void RtmpOutput::OnFailed(int generation, const std::string& reason) {
  if (generation != generation_ || !push_) return;
  // A server that stays away is said once, not at every attempt.
  if (reason != lastReason_) {
    WriteLog(QStringLiteral("Err - RTMP push to ") + WithoutKey(server_->Address(), target_.streamKey) +
             QStringLiteral(": ") + WithoutKey(reason, target_.streamKey));
    lastReason_ = reason;
  }
  Disconnect();
  // A connection that carried the stream starts the count again.
  failures_ = live_ ? 1 : failures_ + 1;
  live_ = false;
  Report(RtmpState::Reconnecting, failures_);
  WriteLog(QStringLiteral("Inf - RTMP push reconnecting (attempt %1)").arg(failures_));
  retry_.start(RetryDelay(failures_));
}

}  // namespace vantora::wm
