#pragma once

#include <gst/gst.h>

#include <QMutex>

#include <atomic>
#include <map>
#include <vector>

#include "platform/GstHandles.h"
#include "platform/graph/ControlInterfaces.h"

namespace vantora::detail {

// Starts a file over at its end without ending or flushing its streams:
// sits on the pads where the decoded streams leave the file source, holds
// back the end of each stream, seeks the decoder back to the start once
// every stream has ended, keeps the flush and the new segment of that seek
// to itself and moves the timestamps that follow on by the time played so
// far. Everything downstream (renderers, a live writer and its file) sees
// one stream whose time only goes forward.
class FileLoop : public SourceLoop {
 public:
  ~FileLoop() override;
  // The pads the decoded streams enter the file source's branch points by.
  void Watch(GstPad* streamEntry);
  void SetLooping(bool looping) override { looping_ = looping; }
  int Loops() const override { return loops_.load(); }

 private:
  struct Stream {
    GstSegment first{};    // the segment downstream keeps seeing
    GstSegment current{};  // the decoder's own segment since the last start
    bool haveFirst = false;
    bool ended = false;
    bool restarting = false;  // the flush and segment of a restart are ours
    GstClockTime end = 0;     // running time, on the continuous timeline, of the last data
  };

  static GstPadProbeReturn OnData(GstPad* pad, GstPadProbeInfo* info, gpointer self);
  GstPadProbeReturn Event(GstPad* pad, GstEvent* event);
  void Retime(Stream& stream, GstBuffer* buffer);
  void Restart(GstPad* pad);

  QMutex mutex_;
  std::map<GstPad*, Stream> streams_;
  std::vector<gst::PadProbe> probes_;
  GstClockTime offset_ = 0;  // continuous running time at the start of this pass
  std::atomic<bool> looping_{false};
  std::atomic<int> loops_{0};
};

}  // namespace vantora::detail
