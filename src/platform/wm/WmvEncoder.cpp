/*
 * Compresses raw I420 pictures to WMV1 or WMV2 by running libavcodec inside a GStreamer video
 * encoder element. SetFormat opens the codec from the current properties and must succeed before
 * pictures are accepted; HandleFrame then sends each picture and DrainPackets passes on what comes
 * back. Finish empties the codec at the end of the stream, and Stop releases it. A property
 * changed while the codec is open therefore takes effect only at the next SetFormat. The frame
 * number travels through the codec as the pts, which is how a packet finds its input frame again.
 */
#include "platform/wm/WmvEncoder.h"

#include <gst/video/gstvideoencoder.h>
#include <gst/video/video.h>

#include "platform/GstHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <cmath>
#include <mutex>

// A GstVideoEncoder subclass in the GObject style: the instance and class
// structs and the G_DEFINE_TYPE glue follow GObject's naming rules.

namespace {

// GObject reserves property id 0, so the real ids start at 1.
enum {
  PROP_0,
  PROP_WMV_VERSION,
  PROP_BITRATE,
  PROP_BUFFER_WINDOW,
  PROP_MIN_QUANTIZER,
  PROP_KEYFRAME_INTERVAL,
};

constexpr int kDefaultBitrate = 404404;
constexpr int kDefaultBufferWindowMs = 3000;
constexpr int kDefaultMinQuantizer = 2;
constexpr int kMaxQuantizer = 31;

}  // namespace

extern "C" {

// The parent has to stay the first member, because GObject casts between the two struct pointers.
struct VantoraWmvEnc {
  GstVideoEncoder parent;
  gint wmv_version;
  gint bitrate;
  gint buffer_window_ms;
  gint min_quantizer;
  gint keyframe_interval;  // frames; 0 picks two seconds' worth
  // Null while no codec is open; HandleFrame and Finish test it before they touch the picture or
  // packet.
  AVCodecContext* context;
  AVFrame* picture;
  AVPacket* packet;
  GstVideoCodecState* input_state;
};

struct VantoraWmvEncClass {
  GstVideoEncoderClass parent_class;
};

// Generates vantora_wmv_enc_get_type and the parent class pointer that Finalize uses. It also
// declares the class_init and init functions defined further down, whose names must match.
G_DEFINE_TYPE(VantoraWmvEnc, vantora_wmv_enc, GST_TYPE_VIDEO_ENCODER)

}  // extern "C"

namespace {

// I420 has the same plane layout as the codec's YUV420P, so pictures need no conversion. The lower
// bound on the frame rate keeps it from being zero, which SetFormat relies on for its time base.
GstStaticPadTemplate kSinkTemplate = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-raw, format=(string)I420, width=(int)[16, 4096], height=(int)[16, 4096], "
                    "framerate=(fraction)[1/1, 120/1]"));

GstStaticPadTemplate kSrcTemplate = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-wmv, wmvversion=(int){1, 2}"));

VantoraWmvEnc* Self(gpointer p) { return reinterpret_cast<VantoraWmvEnc*>(p); }

// Each free function accepts null and resets the pointer it is given, so this may run on a codec
// that is half open or already closed.
void CloseCodec(VantoraWmvEnc* self) {
  avcodec_free_context(&self->context);
  av_frame_free(&self->picture);
  av_packet_free(&self->packet);
}

// Hands every packet the codec has ready downstream, each to the input frame
// it was made from (frames are numbered by their pts).
GstFlowReturn DrainPackets(VantoraWmvEnc* self) {
  auto* encoder = GST_VIDEO_ENCODER(self);
  GstFlowReturn flow = GST_FLOW_OK;
  while (flow == GST_FLOW_OK) {
    const int ret = avcodec_receive_packet(self->context, self->packet);
    // EAGAIN means the codec wants another picture first, EOF that it has been drained. Both are
    // normal ends of the loop.
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) break;
    if (ret < 0) {
      GST_ELEMENT_ERROR(self, LIBRARY, ENCODE, (nullptr), ("WMV encoding failed (%d)", ret));
      return GST_FLOW_ERROR;
    }
    GstVideoCodecFrame* frame = gst_video_encoder_get_frame(encoder, static_cast<int>(self->packet->pts));
    // Without a waiting input frame there is nothing to attach the data to, so the packet is
    // dropped and the loop goes on.
    if (!frame) {
      av_packet_unref(self->packet);
      continue;
    }
    // The data is copied because the same AVPacket is reused for the next round.
    frame->output_buffer = gst_buffer_new_memdup(self->packet->data, self->packet->size);
    // The base class marks the buffer of a frame without this flag as a delta unit, so downstream
    // could not tell where decoding can start.
    if (self->packet->flags & AV_PKT_FLAG_KEY) GST_VIDEO_CODEC_FRAME_SET_SYNC_POINT(frame);
    av_packet_unref(self->packet);
    // finish_frame consumes the reference that get_frame returned. A result other than OK, such as
    // flushing, ends the loop and goes back to the caller.
    flow = gst_video_encoder_finish_frame(encoder, frame);
  }
  return flow;
}

gboolean SetFormat(GstVideoEncoder* encoder, GstVideoCodecState* state) {
  auto* self = Self(encoder);
  // An open codec cannot change its size or rate, so new caps always start with a new context.
  CloseCodec(self);
  const GstVideoInfo* info = &state->info;
  const AVCodec* codec = avcodec_find_encoder(self->wmv_version == 1 ? AV_CODEC_ID_WMV1 : AV_CODEC_ID_WMV2);
  if (!codec) return FALSE;

  AVCodecContext* c = avcodec_alloc_context3(codec);
  self->context = c;
  c->width = GST_VIDEO_INFO_WIDTH(info);
  c->height = GST_VIDEO_INFO_HEIGHT(info);
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  // One tick is one frame, matching the frame numbers used as pts: at 30000/1001 fps a tick is
  // 1001/30000 s.
  c->time_base = AVRational{GST_VIDEO_INFO_FPS_D(info), GST_VIDEO_INFO_FPS_N(info)};
  c->framerate = AVRational{GST_VIDEO_INFO_FPS_N(info), GST_VIDEO_INFO_FPS_D(info)};
  c->sample_aspect_ratio = AVRational{1, 1};
  c->bit_rate = self->bitrate;
  // The buffer window is the rate control's buffer: over any window of that
  // length the stream keeps to its rate.
  c->rc_buffer_size = static_cast<int>(static_cast<int64_t>(self->bitrate) * self->buffer_window_ms / 1000);
  // Set together with the buffer size, as libavcodec's buffer model needs both. The defaults of
  // 404404 bit/s and 3000 ms give a buffer of 1213212 bits, of which a quarter, 303303, is there
  // at the start.
  c->rc_max_rate = self->bitrate;
  // libavcodec starts with three quarters of that buffer in hand and spends
  // it at once: the first window carried up to 1.4 times the rate. A quarter
  // still lets the first key frame be sharp.
  c->rc_initial_buffer_occupancy = c->rc_buffer_size / 4;
  c->qmin = self->min_quantizer;
  c->qmax = kMaxQuantizer;
  // Without B-frames packets come out in the order the pictures went in, in keeping with the zero
  // latency reported below.
  c->max_b_frames = 0;
  const double fps = static_cast<double>(GST_VIDEO_INFO_FPS_N(info)) / GST_VIDEO_INFO_FPS_D(info);
  // At 30000/1001 fps two seconds are 59.94 frames, rounded to 60.
  c->gop_size = self->keyframe_interval > 0 ? self->keyframe_interval : std::max(1, static_cast<int>(std::lround(2 * fps)));
  c->thread_count = 1;
  if (avcodec_open2(c, codec, nullptr) < 0) {
    // Leaves the context null, so a later HandleFrame answers "not negotiated" instead of using a
    // codec that never opened.
    CloseCodec(self);
    return FALSE;
  }
  self->picture = av_frame_alloc();
  self->packet = av_packet_alloc();

  // HandleFrame maps its buffers with this state's video info, so a reference is kept for as long
  // as the format lasts.
  if (self->input_state) gst_video_codec_state_unref(self->input_state);
  self->input_state = gst_video_codec_state_ref(state);

  GstCaps* caps = gst_caps_new_simple("video/x-wmv", "wmvversion", G_TYPE_INT, self->wmv_version, nullptr);
  // Setup bytes the codec produced on opening go into the caps for whoever muxes or decodes the
  // stream. The caps take their own reference to the buffer.
  if (c->extradata && c->extradata_size > 0) {
    const vantora::gst::BufferPtr codecData(gst_buffer_new_memdup(c->extradata, c->extradata_size));
    gst_caps_set_simple(caps, "codec_data", GST_TYPE_BUFFER, codecData.get(), nullptr);
  }
  // The call takes over the caps, so they are not released here; the state it returns is a new
  // reference and is.
  GstVideoCodecState* out = gst_video_encoder_set_output_state(encoder, caps, state);
  gst_video_codec_state_unref(out);
  gst_video_encoder_set_latency(encoder, 0, 0);
  return gst_video_encoder_negotiate(encoder);
}

GstFlowReturn HandleFrame(GstVideoEncoder* encoder, GstVideoCodecFrame* frame) {
  auto* self = Self(encoder);
  if (!self->context) {
    // The handler owns the frame reference it is passed and has to give it up on every path,
    // errors included.
    gst_video_codec_frame_unref(frame);
    return GST_FLOW_NOT_NEGOTIATED;
  }
  GstVideoFrame video;
  if (!gst_video_frame_map(&video, &self->input_state->info, frame->input_buffer, GST_MAP_READ)) {
    gst_video_codec_frame_unref(frame);
    return GST_FLOW_ERROR;
  }
  AVFrame* pic = self->picture;
  pic->format = AV_PIX_FMT_YUV420P;
  pic->width = self->context->width;
  pic->height = self->context->height;
  for (int i = 0; i < 3; ++i) {
    // The picture points straight into the mapped buffer, with that buffer's own strides, so the
    // planes are not copied here.
    pic->data[i] = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&video, i));
    pic->linesize[i] = GST_VIDEO_FRAME_PLANE_STRIDE(&video, i);
  }
  // DrainPackets looks the frame up again by this number.
  pic->pts = frame->system_frame_number;
  pic->pict_type = GST_VIDEO_CODEC_FRAME_IS_FORCE_KEYFRAME(frame) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  // The picture is not reference counted, so the codec copies what it keeps.
  const int ret = avcodec_send_frame(self->context, pic);
  // The plane pointers are valid only while the buffer is mapped, so this has to follow the send.
  // The base class keeps its own reference to the frame, which lets DrainPackets still find it
  // after the unref.
  gst_video_frame_unmap(&video);
  gst_video_codec_frame_unref(frame);
  if (ret < 0) {
    GST_ELEMENT_ERROR(self, LIBRARY, ENCODE, (nullptr), ("WMV encoder refused a picture (%d)", ret));
    return GST_FLOW_ERROR;
  }
  return DrainPackets(self);
}

GstFlowReturn Finish(GstVideoEncoder* encoder) {
  auto* self = Self(encoder);
  if (!self->context) return GST_FLOW_OK;
  // A null picture tells the codec that no more will come, and DrainPackets then runs until EOF.
  avcodec_send_frame(self->context, nullptr);
  const GstFlowReturn flow = DrainPackets(self);
  // A drained codec takes no more pictures; the next caps or start reopens it.
  avcodec_flush_buffers(self->context);
  return flow;
}

gboolean Stop(GstVideoEncoder* encoder) {
  auto* self = Self(encoder);
  CloseCodec(self);
  if (self->input_state) gst_video_codec_state_unref(self->input_state);
  self->input_state = nullptr;
  return TRUE;
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
  auto* self = Self(object);
  // The object lock keeps a property read on another thread from meeting a half-done write.
  GST_OBJECT_LOCK(self);
  switch (id) {
    case PROP_WMV_VERSION: self->wmv_version = g_value_get_int(value); break;
    case PROP_BITRATE: self->bitrate = g_value_get_int(value); break;
    case PROP_BUFFER_WINDOW: self->buffer_window_ms = g_value_get_int(value); break;
    case PROP_MIN_QUANTIZER: self->min_quantizer = g_value_get_int(value); break;
    case PROP_KEYFRAME_INTERVAL: self->keyframe_interval = g_value_get_int(value); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
  }
  GST_OBJECT_UNLOCK(self);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
  auto* self = Self(object);
  GST_OBJECT_LOCK(self);
  switch (id) {
    case PROP_WMV_VERSION: g_value_set_int(value, self->wmv_version); break;
    case PROP_BITRATE: g_value_set_int(value, self->bitrate); break;
    case PROP_BUFFER_WINDOW: g_value_set_int(value, self->buffer_window_ms); break;
    case PROP_MIN_QUANTIZER: g_value_set_int(value, self->min_quantizer); break;
    case PROP_KEYFRAME_INTERVAL: g_value_set_int(value, self->keyframe_interval); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
  }
  GST_OBJECT_UNLOCK(self);
}

// Also covers an element that goes away without Stop; after Stop the pointers are null and nothing
// is freed twice. The parent's finalize comes last because it frees the instance itself.
void Finalize(GObject* object) {
  auto* self = Self(object);
  CloseCodec(self);
  if (self->input_state) gst_video_codec_state_unref(self->input_state);
  G_OBJECT_CLASS(vantora_wmv_enc_parent_class)->finalize(object);
}

}  // namespace

extern "C" {

static void vantora_wmv_enc_class_init(VantoraWmvEncClass* klass) {
  auto* gobject = G_OBJECT_CLASS(klass);
  gobject->set_property = SetProperty;
  gobject->get_property = GetProperty;
  gobject->finalize = Finalize;
  // The names and descriptions are literals, so GObject need not copy them.
  const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
  g_object_class_install_property(gobject, PROP_WMV_VERSION,
      g_param_spec_int("wmv-version", "WMV version", "1 for WMV1, 2 for WMV2", 1, 2, 2, flags));
  g_object_class_install_property(gobject, PROP_BITRATE,
      g_param_spec_int("bitrate", "Bit rate", "Target bit rate in bit/s", 8000, G_MAXINT, kDefaultBitrate, flags));
  g_object_class_install_property(gobject, PROP_BUFFER_WINDOW,
      g_param_spec_int("buffer-window", "Buffer window", "Rate-control window in ms", 100, 60000,
                       kDefaultBufferWindowMs, flags));
  g_object_class_install_property(gobject, PROP_MIN_QUANTIZER,
      g_param_spec_int("min-quantizer", "Minimum quantizer", "Finest quantizer the rate control may use", 2,
                       kMaxQuantizer, kDefaultMinQuantizer, flags));
  g_object_class_install_property(gobject, PROP_KEYFRAME_INTERVAL,
      g_param_spec_int("keyframe-interval", "Key-frame interval", "Frames between key frames, 0 = two seconds", 0,
                       3000, 0, flags));

  auto* element = GST_ELEMENT_CLASS(klass);
  // The base class builds each instance's pads from the templates named "sink" and "src", so both
  // must be on the class before an element is made.
  gst_element_class_add_static_pad_template(element, &kSinkTemplate);
  gst_element_class_add_static_pad_template(element, &kSrcTemplate);
  gst_element_class_set_static_metadata(element, "Windows Media Video encoder", "Codec/Encoder/Video",
                                        "WMV1/WMV2 with rate control", "Keldor Vantora");

  auto* video = GST_VIDEO_ENCODER_CLASS(klass);
  video->set_format = SetFormat;
  video->handle_frame = HandleFrame;
  video->finish = Finish;
  video->stop = Stop;
}

// The properties are not construct properties, so GObject does not apply their declared defaults.
// The values here have to agree with those in class_init.
static void vantora_wmv_enc_init(VantoraWmvEnc* self) {
  self->wmv_version = 2;
  self->bitrate = kDefaultBitrate;
  self->buffer_window_ms = kDefaultBufferWindowMs;
  self->min_quantizer = kDefaultMinQuantizer;
  self->keyframe_interval = 0;
  self->context = nullptr;
  self->picture = nullptr;
  self->packet = nullptr;
  self->input_state = nullptr;
}

}  // extern "C"

namespace vantora::wm {

// The first call decides and later calls return its result, a failure included; concurrent callers
// wait for it. Both WMV versions must be available, since the element offers either.
bool RegisterWmvEncoder() {
  static std::once_flag once;
  static bool registered = false;
  std::call_once(once, [] {
    if (!avcodec_find_encoder(AV_CODEC_ID_WMV2) || !avcodec_find_encoder(AV_CODEC_ID_WMV1)) return;
    // Rank NONE keeps autoplugging from choosing the element, so it is used only where it is asked
    // for by name.
    registered = gst_element_register(nullptr, kWmvEncoderElement, GST_RANK_NONE, vantora_wmv_enc_get_type());
  });
  return registered;
}

}  // namespace vantora::wm
