#pragma once

// Writes lines of text into 32-bit RGB pictures as they pass a pad: the
// running clock of the test camera, the channel of the virtual TV card.

#include <gst/gst.h>

#include <QStringList>

#include <functional>

#include "platform/GstHandles.h"

namespace vantora::detail {

class PictureStamp {
 public:
  // `lines` is called on the streaming thread for every picture.
  PictureStamp(GstPad* pad, std::function<QStringList()> lines);
  ~PictureStamp();
  PictureStamp(const PictureStamp&) = delete;
  PictureStamp& operator=(const PictureStamp&) = delete;

 private:
  static GstPadProbeReturn OnBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data);

  std::function<QStringList()> lines_;
  gst::PadProbe probe_;
};

}  // namespace vantora::detail
