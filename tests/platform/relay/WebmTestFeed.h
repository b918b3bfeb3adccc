#pragma once

#include <functional>
#include <string>

#include "platform/GstHandles.h"

namespace vantora::test {

// A live VP8+Opus WebM stream (moving test picture, tone) cut into the
// header and the data the way a broadcast's browser branch hands it on.
class WebmTestFeed {
 public:
  using HeaderSink = std::function<void(std::string)>;
  using DataSink = std::function<void(std::string, bool keyFrame)>;

  WebmTestFeed(int width, int height, HeaderSink onHeader, DataSink onData);
  ~WebmTestFeed();
  WebmTestFeed(const WebmTestFeed&) = delete;
  WebmTestFeed& operator=(const WebmTestFeed&) = delete;

  bool Start();

 private:
  static GstFlowReturn OnSample(GstElement* sink, gpointer self);

  int width_, height_;
  HeaderSink onHeader_;
  DataSink onData_;
  std::string header_;
  bool headerDone_ = false;
  gst::ElementRef pipeline_;
};

}  // namespace vantora::test
