#include "platform/graph/FileLoop.h"

#include <QMutexLocker>

#include <algorithm>

namespace vantora::detail {
namespace {

// Sends a flushing seek to `position` up the decoded stream's pad, from a
// thread of its own: a flush cannot be waited for on the thread it stops.
void SeekFromOwnThread(GstPad* decoded, GstClockTime position) {
  GstElement* owner = GST_ELEMENT(gst_pad_get_parent(decoded));
  if (!owner) return;
  struct Request {
    gst::PadRef pad;
    GstClockTime position;
  };
  gst_element_call_async(
      owner,
      [](GstElement*, gpointer data) {
        const auto* request = static_cast<Request*>(data);
        gst_pad_send_event(request->pad.get(),
                           gst_event_new_seek(1.0, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET,
                                              static_cast<gint64>(request->position), GST_SEEK_TYPE_NONE,
                                              GST_CLOCK_TIME_NONE));
      },
      new Request{gst::PadRef::Share(decoded), position}, [](gpointer data) { delete static_cast<Request*>(data); });
  gst::ElementRef::Adopt(owner);
}

}  // namespace

FileLoop::~FileLoop() = default;

void FileLoop::SetLooping(bool looping) {
  looping_ = looping;
  for (GstElement* pacer : pacers_) g_object_set(pacer, "sync", looping ? TRUE : FALSE, nullptr);
}

void FileLoop::Watch(GstPad* decoded) {
  QMutexLocker lock(&mutex_);
  streams_[decoded];
  probes_.push_back(gst::PadProbe::Add(
      decoded,
      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                   GST_PAD_PROBE_TYPE_EVENT_FLUSH | GST_PAD_PROBE_TYPE_EVENT_UPSTREAM),
      &FileLoop::OnData, this));
}

void FileLoop::Seek(qint64 position) {
  QMutexLocker lock(&mutex_);
  if (streams_.empty() || position < 0) return;
  SeekFromOwnThread(streams_.begin()->first, static_cast<GstClockTime>(position) * 100);
}

GstPadProbeReturn FileLoop::OnData(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  auto* self = static_cast<FileLoop*>(data);
  if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_UPSTREAM) return self->Upstream(info);
  if (!(GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER)) return self->Event(pad, info);
  QMutexLocker lock(&self->mutex_);
  Stream& stream = self->streams_[pad];
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  if (stream.restarting) {
    stream.restarting = false;
    // The first data after a flush: every stream has flushed by now, so the
    // data sent before it ends where the new data begins.
    if (self->flushing_) {
      self->flushing_ = false;
      GstClockTime end = 0;
      for (const auto& [entry, s] : self->streams_) end = std::max(end, s.end);
      self->offset_ = end;
    }
  }
  // Only data after a restart needs new timestamps; the first pass goes
  // through untouched.
  if (self->offset_ > 0) {
    buffer = gst_buffer_make_writable(buffer);
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
  }
  return self->Retime(stream, buffer) ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
}

bool FileLoop::Retime(Stream& stream, GstBuffer* buffer) {
  if (!stream.haveFirst || !GST_BUFFER_PTS_IS_VALID(buffer)) return true;
  const guint64 running = gst_segment_to_running_time(&stream.current, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
  // Data before the segment's start (a seek lands between key frames) would
  // go back in time on the continuous timeline; downstream clips it anyway.
  if (running == GST_CLOCK_TIME_NONE) return !looping_;
  const GstClockTime continuous = running + offset_;
  if (offset_ > 0) {
    const GstClockTime shift =
        gst_segment_position_from_running_time(&stream.first, GST_FORMAT_TIME, continuous) - GST_BUFFER_PTS(buffer);
    GST_BUFFER_PTS(buffer) += shift;
    if (GST_BUFFER_DTS_IS_VALID(buffer)) GST_BUFFER_DTS(buffer) += shift;
  }
  const GstClockTime duration = GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0;
  stream.end = std::max(stream.end, continuous + duration);
  return true;
}

GstPadProbeReturn FileLoop::Upstream(GstPadProbeInfo* info) {
  GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
  if (GST_EVENT_TYPE(event) != GST_EVENT_QOS || !looping_) return GST_PAD_PROBE_OK;
  GstQOSType type = GST_QOS_TYPE_UNDERFLOW;
  gdouble proportion = 1.0;
  GstClockTimeDiff diff = 0;
  GstClockTime timestamp = GST_CLOCK_TIME_NONE;
  gst_event_parse_qos(event, &type, &proportion, &diff, &timestamp);
  QMutexLocker lock(&mutex_);
  // The sinks judge lateness on the continuous timeline, the decoder on its
  // own segment, which starts again at every restart: told as it is, it
  // would take every picture of the new pass for late and drop it. Reports
  // on data of an earlier pass, or made while a restart is under way, say
  // nothing about the data to come.
  if (flushing_ || !GST_CLOCK_TIME_IS_VALID(timestamp) || timestamp < offset_) return GST_PAD_PROBE_DROP;
  if (offset_ == 0) return GST_PAD_PROBE_OK;
  const GstClockTime restarted = timestamp - offset_;
  // How early data came cannot reach back before the decoder's start.
  const GstClockTimeDiff early = std::max(diff, -static_cast<GstClockTimeDiff>(restarted));
  GstEvent* translated = gst_event_new_qos(type, proportion, early, restarted);
  gst_event_set_seqnum(translated, gst_event_get_seqnum(event));
  const gst::EventPtr replaced(event);
  GST_PAD_PROBE_INFO_DATA(info) = translated;
  return GST_PAD_PROBE_OK;
}

GstPadProbeReturn FileLoop::Event(GstPad* pad, GstPadProbeInfo* info) {
  GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
  QMutexLocker lock(&mutex_);
  Stream& stream = streams_[pad];
  const bool continuous = looping_;
  switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_FLUSH_START:
      if (!continuous) return GST_PAD_PROBE_OK;
      // Whatever asked for the flush (the loop or a seek), the stream goes
      // on where the data sent so far ends.
      flushing_ = true;
      stream.restarting = true;
      return GST_PAD_PROBE_DROP;
    case GST_EVENT_FLUSH_STOP:
      return continuous ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
    case GST_EVENT_STREAM_START:
      return stream.restarting ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
    case GST_EVENT_SEGMENT:
      gst_event_copy_segment(event, &stream.current);
      if (!stream.haveFirst || !continuous) {
        stream.first = stream.current;
        stream.haveFirst = true;
        offset_ = 0;
        // A demuxer may end the segment at the file's end (an MP4 does);
        // the data of later passes lies beyond it, where downstream would
        // clip it away and the retiming would find no position for it.
        if (continuous && GST_CLOCK_TIME_IS_VALID(stream.first.stop)) {
          stream.first.stop = GST_CLOCK_TIME_NONE;
          GstEvent* open = gst_event_new_segment(&stream.first);
          gst_event_set_seqnum(open, gst_event_get_seqnum(event));
          const gst::EventPtr replaced(event);
          GST_PAD_PROBE_INFO_DATA(info) = open;
        }
        return GST_PAD_PROBE_OK;
      }
      // Downstream keeps the first segment; the timestamps follow it.
      return GST_PAD_PROBE_DROP;
    case GST_EVENT_EOS:
      if (!continuous) return GST_PAD_PROBE_OK;
      // A file that is gone cannot start over: its streams end, each in
      // turn, as they would without the loop.
      if (ending_ || (canStartOver_ && !canStartOver_())) {
        ending_ = true;
        return GST_PAD_PROBE_OK;
      }
      stream.ended = true;
      if (!std::all_of(streams_.begin(), streams_.end(), [](const auto& s) { return s.second.ended; }))
        return GST_PAD_PROBE_DROP;
      for (auto& [entry, s] : streams_) s.ended = false;
      ++loops_;
      SeekFromOwnThread(pad, 0);
      return GST_PAD_PROBE_DROP;
    default:
      return GST_PAD_PROBE_OK;
  }
}

}  // namespace vantora::detail
