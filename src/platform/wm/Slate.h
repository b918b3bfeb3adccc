#pragma once

// What a broadcast sends while its source delivers nothing: a still picture
// that says "No signal" and silence, so players keep decoding and the saved
// file stays one continuous recording.

#include <gst/gst.h>

#include "platform/GstHandles.h"

namespace vantora::wm {

// One I420 picture of `width` x `height`, dark grey with "No signal" in the
// middle; null when the size is not a picture size.
gst::SamplePtr MakeNoSignalPicture(int width, int height, int fpsN, int fpsD);

// `duration` of silence as interleaved 16-bit samples.
gst::SamplePtr MakeSilence(int sampleRate, int channels, GstClockTime duration);

}  // namespace vantora::wm
