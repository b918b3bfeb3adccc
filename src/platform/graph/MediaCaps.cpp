/*
 * Maps media types to GStreamer caps and back, and decides from two pins' caps what has to stand
 * between them. Types are read from the first structure of the caps alone; further alternatives
 * count only in the final intersection test of PlanJoin. The mapping is not an exact inverse: a
 * video type with subtype Any becomes video/x-raw and reads back as RawVideo. Nothing is stored
 * between calls.
 */
#include "platform/graph/MediaCaps.h"

#include <cstring>

namespace vantora::detail {
namespace {

enum class Kind { Other, Video, Audio };

Kind KindOf(const GstStructure* s) {
  const char* name = gst_structure_get_name(s);
  if (g_str_has_prefix(name, "video/") || g_str_has_prefix(name, "image/")) return Kind::Video;
  if (g_str_has_prefix(name, "audio/")) return Kind::Audio;
  return Kind::Other;
}

bool IsRaw(const GstStructure* s) { return g_str_has_suffix(gst_structure_get_name(s), "/x-raw"); }

// A missing field counts as false, so caps must say systemstream=true to be taken for a program
// stream.
bool IsSystemStream(const GstStructure* s) {
  gboolean system = FALSE;
  return gst_structure_get_boolean(s, "systemstream", &system) && system;
}

const GstStructure* First(const GstCaps* caps) {
  return caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
}

}  // namespace

gst::CapsPtr CapsFromMediaType(const MediaType& type) {
  GstCaps* caps = nullptr;
  switch (type.subtype) {
    case MediaSubtype::RawVideo: caps = gst_caps_new_empty_simple("video/x-raw"); break;
    case MediaSubtype::RawAudio: caps = gst_caps_new_empty_simple("audio/x-raw"); break;
    // Program and elementary streams share the name video/mpeg, so systemstream is what tells them
    // apart.
    case MediaSubtype::Mpeg2Video:
      caps = gst_caps_new_simple("video/mpeg", "mpegversion", G_TYPE_INT, 2, "systemstream", G_TYPE_BOOLEAN, FALSE,
                                 nullptr);
      break;
    case MediaSubtype::MpegAudio: caps = gst_caps_new_simple("audio/mpeg", "mpegversion", G_TYPE_INT, 1, nullptr); break;
    case MediaSubtype::Mpeg2Program:
      caps = gst_caps_new_simple("video/mpeg", "systemstream", G_TYPE_BOOLEAN, TRUE, nullptr);
      break;
    case MediaSubtype::Any:
      switch (type.major) {
        case MajorType::Video: caps = gst_caps_new_empty_simple("video/x-raw"); break;
        case MajorType::Audio: caps = gst_caps_new_empty_simple("audio/x-raw"); break;
        case MajorType::Stream:
          caps = gst_caps_new_simple("video/mpeg", "systemstream", G_TYPE_BOOLEAN, TRUE, nullptr);
          break;
        default: caps = gst_caps_new_any(); break;
      }
      break;
  }
  // Only positive values become fields, and a size needs both width and height. This matters to
  // PlanJoin: a raw input whose caps have no fields joins raw output of its kind directly, while
  // one with a size or rate gets a converter.
  if (type.subtype == MediaSubtype::RawVideo && type.width > 0 && type.height > 0)
    gst_caps_set_simple(caps, "width", G_TYPE_INT, type.width, "height", G_TYPE_INT, type.height, nullptr);
  if (type.subtype == MediaSubtype::RawAudio && type.channels > 0)
    gst_caps_set_simple(caps, "channels", G_TYPE_INT, type.channels, nullptr);
  if (type.subtype == MediaSubtype::RawAudio && type.sampleRate > 0)
    gst_caps_set_simple(caps, "rate", G_TYPE_INT, type.sampleRate, nullptr);
  return gst::CapsPtr(caps);
}

MajorType MajorTypeFromCaps(const GstCaps* caps) {
  const GstStructure* s = First(caps);
  if (!s || gst_caps_is_any(caps)) return MajorType::Any;
  // Must come before KindOf, which would call a program stream Video because of its "video/"
  // prefix.
  if (IsSystemStream(s)) return MajorType::Stream;
  switch (KindOf(s)) {
    case Kind::Video: return MajorType::Video;
    case Kind::Audio: return MajorType::Audio;
    case Kind::Other: break;
  }
  return MajorType::Stream;
}

MediaType MediaTypeFromCaps(const GstCaps* caps) {
  MediaType type;
  type.major = MajorTypeFromCaps(caps);
  const GstStructure* s = First(caps);
  if (!s || gst_caps_is_any(caps)) return type;
  const char* name = gst_structure_get_name(s);
  int version = 0;
  gst_structure_get_int(s, "mpegversion", &version);
  // The program stream test comes before the mpegversion ones, so a program stream with version 2
  // is not taken for Mpeg2Video. Formats outside this chain keep the default subtype.
  if (std::strcmp(name, "video/x-raw") == 0) type.subtype = MediaSubtype::RawVideo;
  else if (std::strcmp(name, "audio/x-raw") == 0) type.subtype = MediaSubtype::RawAudio;
  else if (IsSystemStream(s)) type.subtype = MediaSubtype::Mpeg2Program;
  else if (std::strcmp(name, "video/mpeg") == 0 && version == 2) type.subtype = MediaSubtype::Mpeg2Video;
  else if (std::strcmp(name, "audio/mpeg") == 0 && version == 1) type.subtype = MediaSubtype::MpegAudio;
  // These getters leave the target alone when the field is absent or not a single integer, so the
  // defaults of MediaType stand.
  gst_structure_get_int(s, "width", &type.width);
  gst_structure_get_int(s, "height", &type.height);
  gst_structure_get_int(s, "channels", &type.channels);
  gst_structure_get_int(s, "rate", &type.sampleRate);
  int num = 0, den = 0;
  // The unit is 100 ns: 25/1 gives 400000, and 30000/1001 gives 333666 after truncation. The
  // 64-bit cast is needed because 1001 * 10000000 overflows 32 bits; a rate of 0/1 is skipped to
  // avoid dividing by zero.
  if (gst_structure_get_fraction(s, "framerate", &num, &den) && num > 0)
    type.avgTimePerFrame = static_cast<qint64>(den) * 10000000 / num;
  return type;
}

JoinPlan PlanJoin(const GstCaps* out, const GstCaps* in) {
  // Unknown or open formats are let through, and the pad link gives the verdict later.
  if (!out || !in || gst_caps_is_any(out) || gst_caps_is_any(in)) return JoinPlan::Direct;
  const GstStructure* o = First(out);
  const GstStructure* i = First(in);
  if (!o || !i) return JoinPlan::Impossible;
  // A program stream is set to Other so that it is not mistaken for elementary video. It can then
  // reach both decoders: towards audio/x-raw it gives AudioDecoder, whereas audio/mpeg towards
  // video/x-raw is Impossible.
  const Kind outKind = IsSystemStream(o) ? Kind::Other : KindOf(o);
  const Kind inKind = KindOf(i);
  if (IsRaw(i) && !IsRaw(o)) {
    // A program stream decodes to either kind; an elementary stream to its own.
    if (inKind == Kind::Video && (outKind == Kind::Video || IsSystemStream(o))) return JoinPlan::VideoDecoder;
    if (inKind == Kind::Audio && (outKind == Kind::Audio || IsSystemStream(o))) return JoinPlan::AudioDecoder;
    return JoinPlan::Impossible;
  }
  if (IsRaw(i) && IsRaw(o) && outKind == inKind) {
    // An input that names fields (format, size, rate) gets a converter, so
    // the formats always meet whatever the source produces.
    if (gst_structure_n_fields(i) == 0) return JoinPlan::Direct;
    return inKind == Kind::Video ? JoinPlan::VideoConverter : JoinPlan::AudioConverter;
  }
  // Left over are encoded inputs and raw formats of different kinds. No encoder is ever planned,
  // so raw video into a video/mpeg input is Impossible, and equal encoded formats join directly.
  return gst_caps_can_intersect(out, in) ? JoinPlan::Direct : JoinPlan::Impossible;
}

}  // namespace vantora::detail
