#pragma once

#include <gst/gst.h>

#include <QMutex>

#include "platform/graph/ControlInterfaces.h"

namespace vantora::detail {

// The stream format of a virtual picture pin: its size, set on the caps of
// the picture source.
class PictureFormat : public StreamConfig {
 public:
  PictureFormat(GstElement* capsFilter, int width, int height);
  HRESULT GetFormat(MediaType& type) override;
  HRESULT SetFormat(const MediaType& type) override;

 private:
  GstElement* capsFilter_;  // owned by the filter's bin, which outlives this
  QMutex mutex_;
  int width_;
  int height_;
};

}  // namespace vantora::detail
