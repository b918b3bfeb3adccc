#pragma once

#include <gst/gst.h>

#include <QString>

#include <initializer_list>
#include <vector>

#include "platform/GstHandles.h"
#include "platform/Result.h"

namespace vantora::wm {

// Builds elements into one of the writer's bins. The first element that
// cannot be made or link that does not hold ends the build: it is logged
// with its name and every later step does nothing.
class PipelineBuilder {
 public:
  explicit PipelineBuilder(GstBin* bin) : bin_(bin) {}

  MediaResult Result() const { return result_; }
  bool Ok() const { return Succeeded(result_); }

  // A new element held by the bin; null once the build has failed.
  GstElement* Add(const char* factory);
  // A queue that holds up to `maxTime` and nothing else limits.
  GstElement* AddQueue(guint64 maxTime);
  // Links the elements; pads by name or template when given.
  bool Link(GstElement* from, GstElement* to, const char* fromPad = nullptr, const char* toPad = nullptr);
  bool LinkChain(std::initializer_list<GstElement*> chain);
  // Points a ghost pad of the bin at `target`.
  bool Target(const char* ghostName, GstPad* target);
  // Every element added so far, also when a later step failed.
  const std::vector<gst::ElementRef>& Added() const { return added_; }

 private:
  GstElement* Fail(MediaResult result, const QString& message);

  GstBin* bin_;
  MediaResult result_ = hr::S_OK;
  std::vector<gst::ElementRef> added_;
};

gst::PadRef SinkPadOf(GstElement* element);

// Stops and takes `elements` out of `bin`, giving back the request pads of
// the tees they were fed from; the tees run on.
void RemoveElements(GstBin* bin, std::vector<gst::ElementRef>& elements);

}  // namespace vantora::wm
