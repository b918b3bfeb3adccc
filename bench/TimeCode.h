#pragma once

// The wall clock's milliseconds (modulo 2^32) drawn into the top band of a
// picture as 32 blocks across, white for a one, and read back after the
// picture was encoded and decoded: what tells the far end which picture it
// holds and when that picture left its source.

#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstdint>
#include <optional>

#include "platform/GstHandles.h"

namespace vantora::bench {

inline std::uint32_t WallMs() { return static_cast<std::uint32_t>(g_get_real_time() / 1000); }

// Share of the picture's height the code takes from the top.
inline constexpr int kTimeCodeBandPercent = 16;

// Draws `code` into a picture of eight bits per sample (YUV or RGB).
inline void DrawTimeCode(GstVideoFrame& frame, std::uint32_t code) {
  const GstVideoInfo& video = frame.info;
  const bool yuv = GST_VIDEO_INFO_IS_YUV(&video);
  for (guint c = 0; c < GST_VIDEO_INFO_N_COMPONENTS(&video); ++c) {
    if (GST_VIDEO_FORMAT_INFO_DEPTH(video.finfo, c) != 8) continue;
    auto* data = static_cast<guint8*>(GST_VIDEO_FRAME_COMP_DATA(&frame, c));
    const int stride = GST_VIDEO_FRAME_COMP_STRIDE(&frame, c);
    const int step = GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, c);
    const int width = GST_VIDEO_FRAME_COMP_WIDTH(&frame, c);
    const int band = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, c) * kTimeCodeBandPercent / 100;
    const bool colour = yuv && (c == 1 || c == 2);
    const bool alpha = c == 3;
    for (int y = 0; y < band; ++y)
      for (int x = 0; x < width; ++x) {
        const bool one = (code >> (31 - x * 32 / width)) & 1;
        data[y * stride + x * step] = colour ? 128 : alpha ? 255 : one ? (yuv ? 235 : 255) : (yuv ? 16 : 0);
      }
  }
}

// Reads the code from a decoded picture's eight-bit luma: the middle of
// each block, halfway down the band.
inline std::uint32_t ReadTimeCode(const guint8* luma, int stride, int width, int height) {
  const guint8* row = luma + static_cast<std::ptrdiff_t>(height * kTimeCodeBandPercent / 200) * stride;
  std::uint32_t code = 0;
  for (int bit = 0; bit < 32; ++bit) code = (code << 1) | (row[(2 * bit + 1) * width / 64] > 128 ? 1u : 0u);
  return code;
}

// Draws WallMs() into the picture a buffer probe holds; the code drawn, or
// nothing when the picture could not be drawn in.
inline std::optional<std::uint32_t> StampPicture(GstPad* pad, GstPadProbeInfo* info) {
  GstVideoInfo video;
  const gst::CapsPtr caps(gst_pad_get_current_caps(pad));
  if (!caps || !gst_video_info_from_caps(&video, caps.get())) return std::nullopt;
  GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
  GST_PAD_PROBE_INFO_DATA(info) = buffer;
  GstVideoFrame frame;
  if (!gst_video_frame_map(&frame, &video, buffer, GST_MAP_WRITE)) return std::nullopt;
  const std::uint32_t code = WallMs();
  DrawTimeCode(frame, code);
  gst_video_frame_unmap(&frame);
  return code;
}

// A buffer probe that draws WallMs() into every picture passing the pad.
inline GstPadProbeReturn StampTimeCode(GstPad* pad, GstPadProbeInfo* info, gpointer) {
  StampPicture(pad, info);
  return GST_PAD_PROBE_OK;
}

}  // namespace vantora::bench
