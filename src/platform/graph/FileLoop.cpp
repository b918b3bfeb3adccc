#include "platform/graph/FileLoop.h"

#include <QMutexLocker>

#include <algorithm>

namespace vantora::detail {

FileLoop::~FileLoop() = default;

void FileLoop::Watch(GstPad* streamEntry) {
  QMutexLocker lock(&mutex_);
  streams_[streamEntry];
  probes_.push_back(gst::PadProbe::Add(
      streamEntry,
      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                   GST_PAD_PROBE_TYPE_EVENT_FLUSH),
      &FileLoop::OnData, this));
}

GstPadProbeReturn FileLoop::OnData(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  auto* self = static_cast<FileLoop*>(data);
  if (!(GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER))
    return self->Event(pad, GST_PAD_PROBE_INFO_EVENT(info));
  QMutexLocker lock(&self->mutex_);
  Stream& stream = self->streams_[pad];
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  // Only data after a restart needs new timestamps; the first pass goes
  // through untouched.
  if (self->offset_ > 0) {
    buffer = gst_buffer_make_writable(buffer);
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
  }
  self->Retime(stream, buffer);
  return GST_PAD_PROBE_OK;
}

void FileLoop::Retime(Stream& stream, GstBuffer* buffer) {
  if (!stream.haveFirst || !GST_BUFFER_PTS_IS_VALID(buffer)) return;
  const guint64 running = gst_segment_to_running_time(&stream.current, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
  if (running == GST_CLOCK_TIME_NONE) return;
  const GstClockTime continuous = running + offset_;
  if (offset_ > 0) {
    const GstClockTime shift =
        gst_segment_position_from_running_time(&stream.first, GST_FORMAT_TIME, continuous) - GST_BUFFER_PTS(buffer);
    GST_BUFFER_PTS(buffer) += shift;
    if (GST_BUFFER_DTS_IS_VALID(buffer)) GST_BUFFER_DTS(buffer) += shift;
  }
  const GstClockTime duration = GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0;
  stream.end = std::max(stream.end, continuous + duration);
}

GstPadProbeReturn FileLoop::Event(GstPad* pad, GstEvent* event) {
  QMutexLocker lock(&mutex_);
  Stream& stream = streams_[pad];
  switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_SEGMENT:
      gst_event_copy_segment(event, &stream.current);
      if (stream.restarting) {
        stream.restarting = false;
        return GST_PAD_PROBE_DROP;
      }
      // A segment of the stream's own (its start, or a seek asked for from
      // outside) becomes the timeline again.
      stream.first = stream.current;
      stream.haveFirst = true;
      offset_ = 0;
      return GST_PAD_PROBE_OK;
    case GST_EVENT_FLUSH_START:
    case GST_EVENT_FLUSH_STOP:
    case GST_EVENT_STREAM_START:
      return stream.restarting ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
    case GST_EVENT_EOS: {
      if (!looping_) return GST_PAD_PROBE_OK;
      stream.ended = true;
      if (std::all_of(streams_.begin(), streams_.end(), [](const auto& s) { return s.second.ended; })) Restart(pad);
      return GST_PAD_PROBE_DROP;
    }
    default:
      return GST_PAD_PROBE_OK;
  }
}

// Streaming thread, lock held: the seek goes out from a thread of its own,
// since a flush cannot be waited for on the thread it must stop.
void FileLoop::Restart(GstPad* pad) {
  GstClockTime end = 0;
  for (auto& [entry, stream] : streams_) {
    end = std::max(end, stream.end);
    stream.ended = false;
    stream.restarting = true;
  }
  offset_ = end;
  ++loops_;
  GstElement* owner = GST_ELEMENT(gst_pad_get_parent(pad));
  if (!owner) return;
  gst_element_call_async(
      owner,
      [](GstElement*, gpointer entry) {
        gst_pad_push_event(static_cast<GstPad*>(entry),
                           gst_event_new_seek(1.0, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET, 0,
                                              GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE));
      },
      gst_object_ref(pad), [](gpointer entry) { gst::PadRef::Adopt(static_cast<GstPad*>(entry)); });
  gst::ElementRef::Adopt(owner);
}

}  // namespace vantora::detail
