#pragma once

// The encoding chains of the virtual hardware encoders: MPEG-2 video and
// MPEG-1 layer II audio into a program stream, where the multiplexer gives
// video the stream ID 0xE0 and audio 0xC0.

#include "platform/graph/PinBranch.h"

namespace vantora::detail {

inline constexpr int kEncodedWidth = 352;
inline constexpr int kEncodedHeight = 288;

// Raw pictures in at the returned pad, encoded into the multiplexer; null
// when an element is missing.
GstPad* AddMpegVideoChain(PinBranch& branch, GstElement* mux);
// Raw samples in at the returned pad, encoded into the multiplexer.
GstPad* AddMpegAudioChain(PinBranch& branch, GstElement* mux);

}  // namespace vantora::detail
