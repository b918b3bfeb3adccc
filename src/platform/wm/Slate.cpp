/*
 * Builds raw media samples in memory: a grey I420 picture with text drawn from a built-in bitmap
 * font, and a block of zeroed 16-bit audio. Each sample pairs a buffer with caps made from the
 * same info structure that sized it, so the two agree. The buffers get no timestamps here.
 */
#include "platform/wm/Slate.h"

#include <gst/audio/audio.h>
#include <gst/video/video.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace vantora::wm {
namespace {

// A small bitmap font with just the letters of the text: no font library is
// needed on a box that runs headless. Rows 7 and 8 hold descenders.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 9;
using Glyph = std::array<const char*, kGlyphHeight>;

// Null for a character without a glyph, which DrawText leaves as a gap; a new letter in kText
// needs its table and case here. The tables are static, so the returned pointer stays valid.
const Glyph* GlyphOf(char c) {
  static const Glyph N{"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#", ".....", "....."};
  static const Glyph o{".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###.", ".....", "....."};
  static const Glyph s{".....", ".....", ".####", "#....", ".###.", "....#", "####.", ".....", "....."};
  static const Glyph i{"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###.", ".....", "....."};
  static const Glyph g{".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", ".###."};
  static const Glyph n{".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#", ".....", "....."};
  static const Glyph a{".....", ".....", ".###.", "....#", ".####", "#...#", ".####", ".....", "....."};
  static const Glyph l{".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###.", ".....", "....."};
  switch (c) {
    case 'N': return &N;
    case 'o': return &o;
    case 's': return &s;
    case 'i': return &i;
    case 'g': return &g;
    case 'n': return &n;
    case 'a': return &a;
    case 'l': return &l;
    default: return nullptr;
  }
}

constexpr char kText[] = "No signal";
constexpr guint8 kBackground = 40;  // dark grey, so a player's own black reads as "nothing at all"
constexpr guint8 kInk = 220;

void DrawText(guint8* luma, int stride, int width, int height) {
  // Each letter takes its width plus one empty column, except after the last: 9 * 6 - 1 = 53 for
  // "No signal".
  const int columns = static_cast<int>(sizeof(kText) - 1) * (kGlyphWidth + 1) - 1;
  // The largest whole scale that keeps the text within 15% of the height and 80% of the width, but
  // at least 1. For 640x480 that is min(1440 / 180, 2560 / 265) = min(8, 9) = 8, so the text is
  // 424x72 pixels and starts at (108, 204).
  const int scale = std::max(1, std::min(height * 3 / (20 * kGlyphHeight), width * 4 / (5 * columns)));
  const int left = (width - columns * scale) / 2;
  const int top = (height - kGlyphHeight * scale) / 2;
  for (int k = 0; kText[k]; ++k) {
    const Glyph* glyph = GlyphOf(kText[k]);
    if (!glyph) continue;
    for (int row = 0; row < kGlyphHeight; ++row)
      for (int col = 0; col < kGlyphWidth; ++col) {
        if ((*glyph)[row][col] != '#') continue;
        const int x0 = left + (k * (kGlyphWidth + 1) + col) * scale;
        const int y0 = top + row * scale;
        // Each font dot becomes a square of scale x scale pixels, clipped to the picture. At 16
        // pixels wide the text is still 53 wide and left is -18, so without the clamps the writes
        // would leave their row. A square wholly outside gives a length of 0.
        for (int y = std::max(0, y0); y < std::min(height, y0 + scale); ++y)
          std::memset(luma + y * stride + std::max(0, x0), kInk,
                      static_cast<size_t>(std::max(0, std::min(width, x0 + scale) - std::max(0, x0))));
      }
  }
}

}  // namespace

gst::SamplePtr MakeNoSignalPicture(int width, int height, int fpsN, int fpsD) {
  if (width < 16 || height < 16) return nullptr;
  GstVideoInfo info;
  gst_video_info_set_format(&info, GST_VIDEO_FORMAT_I420, static_cast<guint>(width), static_cast<guint>(height));
  GST_VIDEO_INFO_FPS_N(&info) = fpsN;
  GST_VIDEO_INFO_FPS_D(&info) = fpsD;
  gst::BufferPtr buffer(gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr));
  GstVideoFrame frame;
  if (!buffer || !gst_video_frame_map(&frame, &info, buffer.get(), GST_MAP_WRITE)) return nullptr;
  for (guint plane = 0; plane < GST_VIDEO_FRAME_N_PLANES(&frame); ++plane) {
    auto* data = static_cast<guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
    const int rows = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, plane);
    // 128 is the neutral chroma value, so the picture stays grey. Whole strides are filled,
    // padding included. In I420 each plane holds one component, so the plane index also serves as
    // the component index for the height.
    std::memset(data, plane == 0 ? kBackground : 128, static_cast<size_t>(stride) * rows);
  }
  DrawText(static_cast<guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0),
           width, height);
  // The mapping must end before the buffer is handed on in the sample.
  gst_video_frame_unmap(&frame);
  gst::CapsPtr caps(gst_video_info_to_caps(&info));
  // The sample takes its own references to the buffer and caps; the local pointers drop theirs on
  // return.
  return gst::SamplePtr(gst_sample_new(buffer.get(), caps.get(), nullptr, nullptr));
}

gst::SamplePtr MakeSilence(int sampleRate, int channels, GstClockTime duration) {
  if (sampleRate <= 0 || channels <= 0) return nullptr;
  GstAudioInfo info;
  gst_audio_info_set_format(&info, GST_AUDIO_FORMAT_S16LE, sampleRate, channels, nullptr);
  // Rounded to the nearest whole frame: 20 ms at 44100 Hz gives 882 frames, or 3528 bytes in
  // stereo at 4 bytes per frame. The scaling helper keeps the product from overflowing 64 bits.
  const guint64 frames = gst_util_uint64_scale_round(duration, static_cast<guint64>(sampleRate), GST_SECOND);
  const gsize size = static_cast<gsize>(frames) * GST_AUDIO_INFO_BPF(&info);
  gst::BufferPtr buffer(gst_buffer_new_allocate(nullptr, size, nullptr));
  if (!buffer) return nullptr;
  // New buffer memory is not cleared, and zero is silence for signed samples.
  gst_buffer_memset(buffer.get(), 0, 0, size);
  // The duration asked for, not the one the rounded frame count would give.
  GST_BUFFER_DURATION(buffer.get()) = duration;
  gst::CapsPtr caps(gst_audio_info_to_caps(&info));
  return gst::SamplePtr(gst_sample_new(buffer.get(), caps.get(), nullptr, nullptr));
}

}  // namespace vantora::wm
