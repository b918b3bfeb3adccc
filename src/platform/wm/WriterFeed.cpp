#include "platform/wm/WriterFeed.h"

#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>

#include <algorithm>

#include "platform/MediaPlatform.h"
#include "platform/wm/Slate.h"

namespace vantora::wm {
namespace {

using namespace std::chrono_literals;

// How long the source graph may send no pictures before the slate stands
// in: longer than a file's loop or a seek takes, short enough that players
// never wait long enough to give up.
constexpr auto kSlateAfter = 1000ms;
// The slate's sound comes in pieces of this length when there are no
// pictures to follow.
constexpr GstClockTime kAudioOnlyTick = 40 * GST_MSECOND;
// Raw data the writer may fall behind before the oldest is dropped: the
// source graph never waits for the writer, which may be between graphs.
constexpr guint64 kSourceQueueTime = 2 * GST_SECOND;

std::int64_t SteadyMs(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// Only an input that is linked is a sink of the source graph: an input the
// broadcast does not use must not hold back the graph's end of stream.
void FollowLink(GstPad* ghost, bool linked) {
  GstElement* bin = GST_ELEMENT(GST_PAD_PARENT(ghost));
  gst::PadRef target = gst::PadRef::Adopt(gst_ghost_pad_get_target(GST_GHOST_PAD(ghost)));
  if (!bin || !target) return;
  GstElement* sink = GST_PAD_PARENT(target.get());
  if (linked) GST_OBJECT_FLAG_SET(sink, GST_ELEMENT_FLAG_SINK);
  else GST_OBJECT_FLAG_UNSET(sink, GST_ELEMENT_FLAG_SINK);
  bool anySink = false;
  GST_OBJECT_LOCK(bin);
  for (GList* child = GST_BIN_CHILDREN(GST_BIN(bin)); child; child = child->next)
    anySink = anySink || GST_OBJECT_FLAG_IS_SET(child->data, GST_ELEMENT_FLAG_SINK);
  GST_OBJECT_UNLOCK(bin);
  if (anySink) GST_OBJECT_FLAG_SET(bin, GST_ELEMENT_FLAG_SINK);
  else GST_OBJECT_FLAG_UNSET(bin, GST_ELEMENT_FLAG_SINK);
}

gst::ElementRef MakeAppSink(GstBin* bin, const char* caps, const char* ghostName, GstAppSinkCallbacks& callbacks,
                            GCallback linked, GCallback unlinked, gpointer self) {
  auto sink = gst::ElementRef::Adopt(gst_element_factory_make("appsink", nullptr));
  if (!sink) return {};
  GST_OBJECT_FLAG_UNSET(sink.get(), GST_ELEMENT_FLAG_SINK);
  gst::CapsPtr c(gst_caps_from_string(caps));
  // The sinks wait on the source graph's clock: they keep a file at its own
  // speed when nothing else in its graph does.
  g_object_set(sink.get(), "caps", c.get(), "sync", TRUE, "async", FALSE, "enable-last-sample", FALSE, "qos", FALSE,
               nullptr);
  gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, self, nullptr);
  if (!gst_bin_add(bin, sink.get())) return {};
  gst::PadRef target = gst::PadRef::Adopt(gst_element_get_static_pad(sink.get(), "sink"));
  GstPad* ghost = gst_ghost_pad_new(ghostName, target.get());
  if (!ghost) return {};
  gst_pad_set_active(ghost, TRUE);
  g_signal_connect(ghost, "linked", linked, self);
  g_signal_connect(ghost, "unlinked", unlinked, self);
  gst_element_add_pad(GST_ELEMENT(bin), ghost);
  return sink;
}

GstClockTime DurationOf(WriterFeed::Kind kind, GstBuffer* buffer, GstCaps* caps) {
  if (GST_BUFFER_DURATION_IS_VALID(buffer)) return GST_BUFFER_DURATION(buffer);
  if (!caps) return 0;
  if (kind == WriterFeed::kAudio) {
    GstAudioInfo info;
    if (!gst_audio_info_from_caps(&info, caps) || GST_AUDIO_INFO_BPF(&info) == 0) return 0;
    return gst_util_uint64_scale(gst_buffer_get_size(buffer) / GST_AUDIO_INFO_BPF(&info), GST_SECOND,
                                 static_cast<guint64>(GST_AUDIO_INFO_RATE(&info)));
  }
  gint n = 0, d = 1;
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  if (!gst_structure_get_fraction(s, "framerate", &n, &d) || n <= 0) return 0;
  return gst_util_uint64_scale(GST_SECOND, static_cast<guint64>(d), static_cast<guint64>(n));
}

}  // namespace

WriterFeed::WriterFeed() {
  InitMediaPlatform();
  bin_ = gst::ElementRef::Adopt(gst_bin_new(nullptr));
  static GstAppSinkCallbacks videoCallbacks{};
  static GstAppSinkCallbacks audioCallbacks{};
  videoCallbacks.new_sample = &WriterFeed::OnVideoSample;
  audioCallbacks.new_sample = &WriterFeed::OnAudioSample;
  const auto linked = G_CALLBACK(&WriterFeed::OnInputLinked);
  const auto unlinked = G_CALLBACK(&WriterFeed::OnInputUnlinked);
  MakeAppSink(GST_BIN(bin_.get()), "video/x-raw", "video", videoCallbacks, linked, unlinked, this);
  MakeAppSink(GST_BIN(bin_.get()), "audio/x-raw", "audio", audioCallbacks, linked, unlinked, this);
}

void WriterFeed::OnInputLinked(GstPad* ghost, GstPad*, gpointer self) {
  FollowLink(ghost, true);
  const Kind kind = g_str_equal(GST_PAD_NAME(ghost), "video") ? kVideo : kAudio;
  static_cast<WriterFeed*>(self)->linked_[kind] = true;
}

void WriterFeed::OnInputUnlinked(GstPad* ghost, GstPad*, gpointer self) {
  FollowLink(ghost, false);
  const Kind kind = g_str_equal(GST_PAD_NAME(ghost), "video") ? kVideo : kAudio;
  static_cast<WriterFeed*>(self)->linked_[kind] = false;
}

WriterFeed::~WriterFeed() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    open_ = false;
  }
  wake_.notify_all();
  if (slate_.joinable()) slate_.join();
}

bool WriterFeed::AddSources(GstBin* pipeline, GstElement* writerBin) {
  for (int kind : {kVideo, kAudio}) {
    sources_[kind] = gst::ElementRef::Adopt(gst_element_factory_make("appsrc", nullptr));
    GstElement* src = sources_[kind].get();
    if (!src || !gst_bin_add(pipeline, src)) return false;
    g_object_set(src, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", FALSE, "block", FALSE,
                 "max-bytes", static_cast<guint64>(0), "max-buffers", static_cast<guint64>(0), "max-time",
                 kSourceQueueTime, "leaky-type", GST_APP_LEAKY_TYPE_DOWNSTREAM, nullptr);
    if (!gst_element_link_pads(src, "src", writerBin, kind == kVideo ? "video" : "audio")) return false;
  }
  const gst::PadRef out = gst::PadRef::Adopt(gst_element_get_static_pad(sources_[kVideo].get(), "src"));
  picturesOut_ = gst::PadProbe::Add(
      out.get(), GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo*, gpointer passed) {
        static_cast<std::atomic<std::uint64_t>*>(passed)->fetch_add(1, std::memory_order_relaxed);
        return GST_PAD_PROBE_OK;
      },
      &picturesPassed_);
  return true;
}

std::uint64_t WriterFeed::DroppedPictures() const {
  // Read along the pictures' way (given, queued, passed): a picture moving
  // on meanwhile is counted twice, never missed, and the one picture the
  // source may hold between its queue and its pad is counted too, so the
  // figure is never more than was dropped; the largest seen keeps it from
  // going down.
  const std::uint64_t given = picturesGiven_.load();
  guint64 queued = 0;
  if (sources_[kVideo]) g_object_get(sources_[kVideo].get(), "current-level-buffers", &queued, nullptr);
  const std::uint64_t accounted = queued + picturesPassed_.load() + 1;
  const std::uint64_t dropped = given > accounted ? given - accounted : 0;
  std::uint64_t seen = droppedSeen_.load();
  while (dropped > seen && !droppedSeen_.compare_exchange_weak(seen, dropped)) {
  }
  return std::max(seen, dropped);
}

void WriterFeed::Open(const SlateFormat& format) {
  {
    std::lock_guard lock(mutex_);
    format_ = format;
    picture_ = format.video ? MakeNoSignalPicture(format.width, format.height, format.fpsN, format.fpsD) : nullptr;
    end_ = {0, 0};
    offset_.reset();
    lastSource_ = {};
    // The source graph gets as long as the slate waits to send its first data.
    lastSource_[Leading()] = Clock::now();
    open_ = true;
    held_ = false;
    stopping_ = false;
    slateShown_ = false;
  }
  if (!slate_.joinable()) slate_ = std::thread([this] { SlateLoop(); });
}

void WriterFeed::Finish() {
  {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    open_ = false;
    stopping_ = true;
  }
  wake_.notify_all();
  if (slate_.joinable()) slate_.join();
  for (const auto& src : sources_)
    if (src) gst_app_src_end_of_stream(GST_APP_SRC(src.get()));
}

void WriterFeed::Hold(bool held) {
  std::lock_guard lock(mutex_);
  held_ = held;
  if (held) return;
  offset_.reset();
  lastSource_[Leading()] = Clock::now();
}

void WriterFeed::Rejoin() {
  std::lock_guard lock(mutex_);
  offset_.reset();
  // The new graph gets as long as the slate waits to send its first data.
  lastSource_ = {Clock::now(), Clock::now()};
}

std::int64_t WriterFeed::MsSinceSourceData() const {
  const std::int64_t last = lastSourceMs_.load();
  return last < 0 ? -1 : SteadyMs(Clock::now()) - last;
}

GstFlowReturn WriterFeed::OnVideoSample(GstAppSink* sink, gpointer self) {
  static_cast<WriterFeed*>(self)->Take(kVideo, sink);
  return GST_FLOW_OK;
}

GstFlowReturn WriterFeed::OnAudioSample(GstAppSink* sink, gpointer self) {
  static_cast<WriterFeed*>(self)->Take(kAudio, sink);
  return GST_FLOW_OK;
}

void WriterFeed::Take(Kind kind, GstAppSink* sink) {
  const gst::SamplePtr sample(gst_app_sink_pull_sample(sink));
  GstBuffer* buffer = sample ? gst_sample_get_buffer(sample.get()) : nullptr;
  const GstSegment* segment = sample ? gst_sample_get_segment(sample.get()) : nullptr;
  if (!buffer || !segment || !GST_BUFFER_PTS_IS_VALID(buffer)) return;
  const guint64 running = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
  if (running == GST_CLOCK_TIME_NONE) return;
  std::lock_guard lock(mutex_);
  if (!open_ || held_) return;
  const Clock::time_point now = Clock::now();
  lastSource_[kind] = now;
  sourceBuffers_.fetch_add(1, std::memory_order_relaxed);
  if (kind == Leading()) {
    lastSourceMs_ = SteadyMs(now);
    slateShown_ = false;
  } else if (slateShown_) {
    // The slate's silence stands for the sound until the pictures are back.
    return;
  }
  // The first data since the source graph came back continues the timeline
  // where the data given out so far ends.
  if (!offset_)
    offset_ = static_cast<GstClockTimeDiff>(std::max(end_[kVideo], end_[kAudio])) -
              static_cast<GstClockTimeDiff>(running);
  const GstClockTimeDiff pts = static_cast<GstClockTimeDiff>(running) + *offset_;
  Give(kind, buffer, gst_sample_get_caps(sample.get()),
       std::max(end_[kind], static_cast<GstClockTime>(std::max<GstClockTimeDiff>(pts, 0))));
  const Kind other = kind == kVideo ? kAudio : kVideo;
  if (Unfed(other)) Fill(other, end_[kind]);
}

void WriterFeed::Fill(Kind kind, GstClockTime until) {
  const GstClockTime tick = SlateTick();
  while (end_[kind] < until) {
    const GstClockTime from = end_[kind];
    if (kind == kVideo && picture_) {
      gst::BufferPtr frame(gst_buffer_copy(gst_sample_get_buffer(picture_.get())));
      GST_BUFFER_DURATION(frame.get()) = tick;
      Give(kVideo, frame.get(), gst_sample_get_caps(picture_.get()), end_[kVideo]);
    } else if (kind == kAudio) {
      const gst::SamplePtr silence = MakeSilence(format_.sampleRate, format_.channels, tick);
      if (!silence) return;
      Give(kAudio, gst_sample_get_buffer(silence.get()), gst_sample_get_caps(silence.get()), end_[kAudio]);
    } else {
      return;
    }
    if (end_[kind] <= from) return;
  }
}

void WriterFeed::Give(Kind kind, GstBuffer* buffer, GstCaps* caps, GstClockTime pts) {
  if (!sources_[kind]) return;
  // A new buffer over the same memory: the source graph's other branches
  // keep theirs untouched.
  gst::BufferPtr out(gst_buffer_copy(buffer));
  GST_BUFFER_PTS(out.get()) = pts;
  GST_BUFFER_DTS(out.get()) = GST_CLOCK_TIME_NONE;
  const GstClockTime duration = DurationOf(kind, buffer, caps);
  if (duration > 0) GST_BUFFER_DURATION(out.get()) = duration;
  end_[kind] = pts + duration;
  const gst::SamplePtr sample(gst_sample_new(out.get(), caps, nullptr, nullptr));
  if (kind == kVideo) picturesGiven_.fetch_add(1, std::memory_order_relaxed);
  gst_app_src_push_sample(GST_APP_SRC(sources_[kind].get()), sample.get());
}

void WriterFeed::SlateLoop() {
  std::unique_lock lock(mutex_);
  Clock::time_point next = Clock::now();
  while (!stopping_) {
    const auto step = std::chrono::nanoseconds(SlateTick());
    next += step;
    wake_.wait_until(lock, next, [this] { return stopping_; });
    if (stopping_) break;
    const Clock::time_point now = Clock::now();
    // Fallen far behind (a busy machine): go on from now rather than burst.
    if (now - next > 10 * step) next = now;
    const auto& last = lastSource_[Leading()];
    if (!open_ || held_ || (last && now - *last < kSlateAfter)) continue;
    PushSlate();
  }
}

GstClockTime WriterFeed::SlateTick() const {
  return format_.video && format_.fpsN > 0
             ? gst_util_uint64_scale(GST_SECOND, static_cast<guint64>(format_.fpsD), static_cast<guint64>(format_.fpsN))
             : kAudioOnlyTick;
}

void WriterFeed::PushSlate() {
  const GstClockTime tick = SlateTick();
  if (!slateShown_) {
    slateShown_ = true;
    offset_.reset();
    const GstClockTime t = std::max(end_[kVideo], end_[kAudio]);
    end_ = {t, t};
  }
  if (format_.video && picture_) {
    GstBuffer* picture = gst_sample_get_buffer(picture_.get());
    gst::BufferPtr frame(gst_buffer_copy(picture));
    GST_BUFFER_DURATION(frame.get()) = tick;
    Give(kVideo, frame.get(), gst_sample_get_caps(picture_.get()), end_[kVideo]);
  }
  if (format_.audio) {
    const gst::SamplePtr silence = MakeSilence(format_.sampleRate, format_.channels, tick);
    if (silence) Give(kAudio, gst_sample_get_buffer(silence.get()), gst_sample_get_caps(silence.get()), end_[kAudio]);
  }
}

}  // namespace vantora::wm
