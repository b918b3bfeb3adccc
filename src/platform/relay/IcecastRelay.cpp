/*
 * A worker thread builds a GStreamer pipeline from appsrc to shout2send, watches its bus until the
 * connection ends, tears it down and tries again after a delay. PushHeader stores the header and
 * PushData feeds the current appsrc, both under the mutex; between connections there is no source
 * and data is dropped, while the header is kept for the next one. Stopping, a refused login or a
 * pipeline that cannot be built ends the thread for good, and later pushes then send nothing.
 */
#include "platform/relay/IcecastRelay.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <QString>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/Log.h"
#include "platform/GstHandles.h"
#include "platform/MediaPlatform.h"

namespace vantora::relay {
namespace {

// Data the server has not taken within this much backlog ends the connection:
// a stalled server must not hold memory or the broadcast back.
constexpr guint64 kMaxBacklogBytes = 4u << 20;
// Bounds how long Connect sleeps on the bus, and so how late it notices a stop, an overflow or the
// stream going live.
constexpr auto kBusPoll = std::chrono::milliseconds(100);
constexpr int kMaxRetrySeconds = 30;

// libshout's text for a login the server refused (wrong user or password,
// or a mount another source holds).
bool IsLoginRefusal(const std::string& debug) { return debug.find("Login failed") != std::string::npos; }

std::string ErrorText(GstMessage* message, bool& refused) {
  GError* error = nullptr;
  gchar* debug = nullptr;
  gst_message_parse_error(message, &error, &debug);
  gst::ErrorPtr errorOwner(error);
  gst::CharPtr debugOwner(debug);
  const std::string detail = debug ? debug : "";
  refused = IsLoginRefusal(detail);
  return error ? error->message : "unknown error";
}

}  // namespace

struct IcecastRelay::Impl {
  Impl(IcecastTarget t, StatusCallback cb) : target(std::move(t)), onStatus(std::move(cb)) {}

  void Run();
  enum class Outcome { Ended, Refused, NotBuilt };
  // One connection, until it fails or the relay stops; `live` tells whether
  // the server took the stream.
  Outcome Connect(bool& live);
  bool BuildPipeline();
  void Report(RelayState state, int attempt);
  void Feed(const std::string& bytes);
  void Push(const std::string& bytes);
  static GstPadProbeReturn OnBufferToSink(GstPad*, GstPadProbeInfo*, gpointer self);

  const IcecastTarget target;
  const StatusCallback onStatus;

  // Guards the fields below up to `overflow`. `status` and `pipeline` are written only on the
  // relay thread, which therefore reads them without the lock.
  mutable std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  RelayStatus status;
  std::string header;
  gst::ElementRef pipeline;
  gst::ElementRef source;
  // Set per connection: the header goes first, then nothing until a key frame.
  bool headerSent = false;
  bool waitingForKey = true;
  bool overflow = false;

  // Buffers that reached the sink: once a second one arrives, the first was
  // sent, so the server took the connection.
  std::atomic<int> buffersAtSink{0};
  gst::PadProbe sinkProbe;
  std::thread thread;
};

void IcecastRelay::Impl::Report(RelayState state, int attempt) {
  {
    std::lock_guard lock(mutex);
    status = {state, attempt};
  }
  // Called outside the lock, so the callback may use Status or the push methods without deadlock.
  if (onStatus) onStatus({state, attempt});
}

GstPadProbeReturn IcecastRelay::Impl::OnBufferToSink(GstPad*, GstPadProbeInfo*, gpointer self) {
  static_cast<Impl*>(self)->buffersAtSink.fetch_add(1, std::memory_order_relaxed);
  return GST_PAD_PROBE_OK;
}

bool IcecastRelay::Impl::BuildPipeline() {
  auto p = gst::ElementRef::Adopt(gst_pipeline_new("Icecast relay"));
  const auto src = gst::ElementRef::Adopt(gst_element_factory_make("appsrc", nullptr));
  const auto sink = gst::ElementRef::Adopt(gst_element_factory_make("shout2send", nullptr));
  if (!src || !sink) {
    WriteLog(QStringLiteral("Err - Missing GStreamer element: ") + (src ? "shout2send" : "appsrc"));
    return false;
  }
  gst_bin_add_many(GST_BIN(p.get()), src.get(), sink.get(), nullptr);
  if (!gst_element_link(src.get(), sink.get())) {
    WriteLog(QStringLiteral("Err - Icecast relay could not link its elements"));
    return false;
  }
  gst::CapsPtr caps(gst_caps_new_empty_simple("video/webm"));
  // With blocking off, appsrc queues past max-bytes rather than stopping the caller, so Feed
  // checks the level itself.
  g_object_set(src.get(), "caps", caps.get(), "is-live", TRUE, "format", GST_FORMAT_BYTES, "max-bytes", kMaxBacklogBytes,
               "block", FALSE, nullptr);
  g_object_set(sink.get(), "ip", target.host.c_str(), "port", target.port, "mount", target.mount.c_str(), "username",
               target.user.c_str(), "password", target.password.c_str(), "streamname", target.name.c_str(),
               "description", target.description.c_str(), "public", target.isPublic, "sync", FALSE, "async", FALSE,
               nullptr);
  buffersAtSink = 0;
  const gst::PadRef sinkPad = gst::PadRef::Adopt(gst_element_get_static_pad(sink.get(), "sink"));
  sinkProbe = gst::PadProbe::Add(sinkPad.get(), GST_PAD_PROBE_TYPE_BUFFER, OnBufferToSink, this);
  // Published last, with the flags reset together: from here PushData can reach the source, and
  // the new connection needs the header and a key frame again.
  std::lock_guard lock(mutex);
  pipeline = std::move(p);
  source = src;
  headerSent = false;
  waitingForKey = true;
  overflow = false;
  return true;
}

void IcecastRelay::Impl::Push(const std::string& bytes) {
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes.size(), nullptr);
  gst_buffer_fill(buffer, 0, bytes.data(), bytes.size());
  // The push takes over the buffer, whatever it returns. A refusal ends the connection through the
  // same flag as a full backlog.
  if (gst_app_src_push_buffer(GST_APP_SRC(source.get()), buffer) != GST_FLOW_OK) overflow = true;
}

// Called with the mutex held.
void IcecastRelay::Impl::Feed(const std::string& bytes) {
  if (!source || overflow) return;
  // With 4,190,000 bytes queued, 5,000 more make 4,195,000, above the limit of 4,194,304: the data
  // is dropped and Connect ends the connection when it next checks the flag.
  if (gst_app_src_get_current_level_bytes(GST_APP_SRC(source.get())) + bytes.size() > kMaxBacklogBytes) {
    overflow = true;
    wake.notify_all();
    return;
  }
  if (!headerSent) {
    if (header.empty()) return;
    Push(header);
    headerSent = true;
  }
  Push(bytes);
}

IcecastRelay::Impl::Outcome IcecastRelay::Impl::Connect(bool& live) {
  live = false;
  if (!BuildPipeline()) return Outcome::NotBuilt;
  if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    // Only logged: the loop below still runs, so that an error on the bus can tell a refused login
    // from other failures.
    WriteLog(QStringLiteral("Err - Icecast relay could not start its pipeline"));
  }
  const gst::BusRef bus = gst::BusRef::Adopt(gst_element_get_bus(pipeline.get()));
  bool refused = false;
  for (;;) {
    {
      std::unique_lock lock(mutex);
      if (stopping) break;
      if (overflow) {
        WriteLog(QStringLiteral("Err - Icecast relay: the server does not take the stream fast enough"));
        break;
      }
    }
    if (!live && buffersAtSink.load(std::memory_order_relaxed) >= 2) {
      live = true;
      WriteLog(QStringLiteral("Inf - relay live at http://%1:%2%3")
                   .arg(QString::fromStdString(target.host))
                   .arg(target.port)
                   .arg(QString::fromStdString(target.mount)));
      Report(RelayState::Live, status.attempt);
    }
    gst::MessagePtr message(gst_bus_timed_pop_filtered(
        bus.get(), std::chrono::duration_cast<std::chrono::nanoseconds>(kBusPoll).count(),
        static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS)));
    if (!message) continue;
    if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
      const std::string text = ErrorText(message.get(), refused);
      WriteLog(QStringLiteral("Err - Icecast relay: ") + QString::fromStdString(text));
    }
    break;
  }
  {
    std::lock_guard lock(mutex);
    // Taken away first, so callers stop pushing. The state change then runs without the mutex,
    // since it can wait for the streaming threads and would hold up PushData.
    source.reset();
  }
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  sinkProbe.remove();
  std::lock_guard lock(mutex);
  pipeline.reset();
  return refused ? Outcome::Refused : Outcome::Ended;
}

void IcecastRelay::Impl::Run() {
  Report(RelayState::Connecting, 1);
  for (int failures = 0;;) {
    bool live = false;
    const Outcome outcome = Connect(live);
    if (outcome == Outcome::NotBuilt) break;
    if (outcome == Outcome::Refused) {
      WriteLog(QStringLiteral("Err - The Icecast server refused the relay's login: check the user name and password."));
      Report(RelayState::Refused, status.attempt);
      return;
    }
    std::unique_lock lock(mutex);
    if (stopping) break;
    // A connection that carried the stream starts the count again.
    failures = live ? 1 : failures + 1;
    // Report takes the same mutex, so it must be free here. A stop set in the gap is not lost, as
    // the wait tests `stopping` before sleeping.
    lock.unlock();
    Report(RelayState::Reconnecting, failures);
    WriteLog(QStringLiteral("Inf - relay reconnecting (attempt %1)").arg(failures));
    lock.lock();
    if (wake.wait_for(lock, RetryDelay(failures), [this] { return stopping; })) break;
  }
  Report(RelayState::Stopped, status.attempt);
}

IcecastRelay::IcecastRelay(IcecastTarget target, StatusCallback onStatus)
    : d_(std::make_unique<Impl>(std::move(target), std::move(onStatus))) {
  InitMediaPlatform();
  d_->thread = std::thread([this] { d_->Run(); });
}

IcecastRelay::~IcecastRelay() {
  {
    std::lock_guard lock(d_->mutex);
    d_->stopping = true;
  }
  d_->wake.notify_all();
  // Waits until the relay thread has left its bus wait or retry delay and torn down the pipeline.
  // The status callback must not destroy the relay: the thread would join itself.
  d_->thread.join();
}

void IcecastRelay::PushHeader(std::string bytes) {
  std::lock_guard lock(d_->mutex);
  d_->header = std::move(bytes);
  // A header replaced during a connection is sent again, just ahead of the next key frame.
  d_->headerSent = false;
  d_->waitingForKey = true;
}

void IcecastRelay::PushData(std::string bytes, bool keyFrame) {
  std::lock_guard lock(d_->mutex);
  if (d_->waitingForKey && !keyFrame) return;
  // Cleared even when Feed drops the data: BuildPipeline or PushHeader sets it again before a
  // stream can start.
  d_->waitingForKey = false;
  d_->Feed(bytes);
}

RelayStatus IcecastRelay::Status() const {
  std::lock_guard lock(d_->mutex);
  return d_->status;
}

std::chrono::seconds IcecastRelay::RetryDelay(int attempt) {
  int seconds = 2;
  // Attempts 1 to 5 give 2, 4, 8, 16 and 30 seconds; the fifth doubles to 32 and is cut to 30.
  // Doubling stops once the limit is reached, so a large attempt number cannot overflow.
  for (int i = 1; i < attempt && seconds < kMaxRetrySeconds; ++i) seconds *= 2;
  return std::chrono::seconds(std::min(seconds, kMaxRetrySeconds));
}

}  // namespace vantora::relay
