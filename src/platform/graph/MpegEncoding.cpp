/*
 * Builds the video and audio encoding chains that feed a shared multiplexer. Both functions add
 * their elements to the caller's branch, fix the raw format with a caps filter, link the chain and
 * let JoinMux attach its end to the multiplexer. The pad returned is the chain's entrance, or null
 * on failure.
 */
#include "platform/graph/MpegEncoding.h"

namespace vantora::detail {
namespace {

// Links the end of a chain to a newly requested multiplexer pad and returns the sink pad of its
// first element. The branch records the requested pad, so its Teardown can release it.
GstPad* JoinMux(PinBranch& branch, GstElement* last, GstElement* mux, GstElement* first) {
  if (!last || !first) return nullptr;
  const gst::PadRef src = gst::PadRef::Adopt(gst_element_get_static_pad(last, "src"));
  if (!src || !GST_PAD_LINK_SUCCESSFUL(gst_pad_link(src.get(), branch.Request(mux, "sink_%u")))) return nullptr;
  // Borrowed: the element keeps its static pad alive.
  return gst::PadRef::Adopt(gst_element_get_static_pad(first, "sink")).get();
}

}  // namespace

GstPad* AddMpegVideoChain(PinBranch& branch, GstElement* mux) {
  GstElement* convert = branch.Add("videoconvert");
  GstElement* scale = branch.Add("videoscale");
  GstElement* caps = branch.Add("capsfilter");
  GstElement* encoder = branch.Add("mpeg2enc");
  GstElement* parser = branch.Add("mpegvideoparse");
  // These two are checked here because properties are set on them next; LinkChain refuses a null
  // among the others.
  if (!caps || !encoder) return nullptr;
  // Conversion and scaling can reach this format and size, but neither changes the frame rate, so
  // pictures have to arrive at 25 fps.
  gst::CapsPtr format(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT,
                                          kEncodedWidth, "height", G_TYPE_INT, kEncodedHeight, "framerate",
                                          GST_TYPE_FRACTION, 25, 1, nullptr));
  g_object_set(caps, "caps", format.get(), nullptr);
  // Generic MPEG-2, no motion search: fast enough to encode live.
  gst_util_set_object_arg(G_OBJECT(encoder), "format", "3");
  g_object_set(encoder, "motion-search-radius", 0, nullptr);
  // After a failure the elements added so far stay in the branch until it is torn down.
  if (!PinBranch::LinkChain({convert, scale, caps, encoder, parser})) return nullptr;
  return JoinMux(branch, parser, mux, convert);
}

GstPad* AddMpegAudioChain(PinBranch& branch, GstElement* mux) {
  GstElement* convert = branch.Add("audioconvert");
  GstElement* resample = branch.Add("audioresample");
  GstElement* caps = branch.Add("capsfilter");
  GstElement* encoder = branch.Add("avenc_mp2");
  GstElement* parser = branch.Add("mpegaudioparse");
  if (!caps || !encoder) return nullptr;
  // Whatever rate and channel count come in, the converter and resampler have to deliver 48 kHz
  // stereo to the encoder.
  gst::CapsPtr format(gst_caps_new_simple("audio/x-raw", "rate", G_TYPE_INT, 48000, "channels", G_TYPE_INT, 2, nullptr));
  g_object_set(caps, "caps", format.get(), nullptr);
  g_object_set(encoder, "bitrate", 256000, nullptr);
  if (!PinBranch::LinkChain({convert, resample, caps, encoder, parser})) return nullptr;
  return JoinMux(branch, parser, mux, convert);
}

}  // namespace vantora::detail
