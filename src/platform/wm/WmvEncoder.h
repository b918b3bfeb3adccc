#pragma once

namespace vantora::wm {

// The element name of our Windows Media Video encoder. It runs libavcodec's
// WMV1/WMV2 encoders with a real one-pass rate control: the stock libav
// element leaves its rate control starved (the same output at any bit rate).
inline constexpr char kWmvEncoderElement[] = "vantorawmvenc";

// Registers the encoder element once per process; false when libavcodec
// lacks the WMV encoders.
bool RegisterWmvEncoder();

}  // namespace vantora::wm
