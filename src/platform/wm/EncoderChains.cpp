#include "platform/wm/EncoderChains.h"

#include <algorithm>
#include <cmath>

#include "platform/wm/CodecElements.h"
#include "platform/wm/PipelineBuilder.h"
#include "platform/wm/WmvEncoder.h"

namespace vantora::wm {
namespace {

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

// Ends a chain in a tee that every output draws from.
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

// A tee on the raw pictures or sound in front of an encoder; with nothing
// linked it passes everything on as it is.
GstElement* AddRawTap(PipelineBuilder& b) {
  GstElement* tee = b.Add("tee");
  if (tee) g_object_set(tee, "allow-not-linked", TRUE, nullptr);
  return tee;
}

GstElement* VideoChain(PipelineBuilder& b, const WMStreamConfig& s, gst::PadRef& input, GstElement*& rawTap) {
  GstElement* queue = b.AddQueue(kInputQueueTime);
  GstElement* convert = b.Add("videoconvert");
  GstElement* scale = b.Add("videoscale");
  GstElement* rate = b.Add("videorate");
  GstElement* caps = b.Add("capsfilter");
  rawTap = AddRawTap(b);
  GstElement* enc = b.Add(kWmvEncoderElement);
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
  GstElement* queue = b.AddQueue(kInputQueueTime);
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

void ClearGhostTarget(GstElement* bin, const char* name) {
  gst::PadRef ghost = gst::PadRef::Adopt(gst_element_get_static_pad(bin, name));
  if (ghost) gst_ghost_pad_set_target(GST_GHOST_PAD(ghost.get()), nullptr);
}

}  // namespace

MediaResult EncoderChains::Build(GstBin* bin, const WMProfile& profile, const std::shared_ptr<WriterCounters>& counters) {
  PipelineBuilder b(bin);
  for (const auto& s : profile.streams) {
    gst::PadRef input;
    if (s.type == WMStreamType::Video && !videoTee_) {
      videoTee_ = VideoChain(b, s, input, rawVideoTee_);
      b.Target("video", input.get());
    } else if (s.type == WMStreamType::Audio && !audioTee_) {
      audioTee_ = AudioChain(b, s, input, rawAudioTee_);
      b.Target("audio", input.get());
    }
    if (input) inputQueues_.push_back(GST_PAD_PARENT(input.get()));
  }
  // A pad the profile has no stream for takes its input and drops it.
  for (auto [tee, name] : {std::pair{videoTee_, "video"}, std::pair{audioTee_, "audio"}}) {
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
  SetLiveInput(liveInput_);
  for (GstElement* tee : {videoTee_, audioTee_})
    if (tee) probes_.push_back(CountEncodedOn(SinkPadOf(tee).get(), counters));
  return hr::S_OK;
}

void EncoderChains::Clear(GstBin* bin) {
  probes_.clear();
  videoTee_ = audioTee_ = rawVideoTee_ = rawAudioTee_ = nullptr;
  inputQueues_.clear();
  ClearGhostTarget(GST_ELEMENT(bin), "video");
  ClearGhostTarget(GST_ELEMENT(bin), "audio");
  while (GList* children = bin->children) {
    auto* child = GST_ELEMENT(children->data);
    gst_element_set_state(child, GST_STATE_NULL);
    gst_bin_remove(bin, child);
  }
}

void EncoderChains::SetLiveInput(bool live) {
  liveInput_ = live;
  for (GstElement* q : inputQueues_)
    g_object_set(q, "max-size-time", live ? kInputQueueTime : kFileInputQueueTime, nullptr);
}

}  // namespace vantora::wm
