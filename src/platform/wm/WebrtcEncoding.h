#pragma once

#include <gst/gst.h>

#include <memory>

#include "platform/Result.h"
#include "platform/wm/WebrtcOffer.h"

namespace vantora::wm {

// One encoding shared by every WebRTC viewer that takes its codec: the
// writer's raw pictures or sound, encoded in real time, ending in a tee
// each viewer's branch draws from. It is in the writer's bin, as the bin
// "WebRTC <codec>" and its tee "WebRTC <codec> Tee", while viewers need
// it. Lives on the WebRTC control thread.
class WebrtcEncoding {
 public:
  explicit WebrtcEncoding(WebrtcCodec codec);
  ~WebrtcEncoding();
  WebrtcEncoding(const WebrtcEncoding&) = delete;
  WebrtcEncoding& operator=(const WebrtcEncoding&) = delete;

  // Adds the encoding to `bin`, running, and links it to a new output of
  // `rawTee`. A missing element or a failed link leaves the bin as it was.
  MediaResult Join(GstBin* bin, GstElement* rawTee);
  // Unlinks it from the raw tee and takes it out of the bin.
  void Leave();
  bool Joined() const;
  WebrtcCodec Codec() const { return codec_; }
  // The tee of encoded data; null unless joined.
  GstElement* Tee() const;

 private:
  struct Impl;
  WebrtcCodec codec_;
  std::unique_ptr<Impl> d_;
};

}  // namespace vantora::wm
