#pragma once

#include <gst/gst.h>

#include <QMutex>

#include <atomic>
#include <functional>
#include <map>
#include <vector>

#include "platform/GstHandles.h"
#include "platform/graph/ControlInterfaces.h"

namespace vantora::detail {

// Keeps a file's streams continuous while it loops or is sought: sits on
// the pads where the decoded streams leave the decoder, holds back the end
// of each stream and seeks the decoder back to the start once every stream
// has ended; the flush and the new segment of any seek stay here, and the
// timestamps that follow move on from where the data sent so far ended.
// Everything downstream (renderers, a live writer and its file) sees one
// stream whose time only goes forward.
class FileLoop : public SourceLoop {
 public:
  ~FileLoop() override;
  // A pad the decoder hands out a decoded stream by. Seen there, before the
  // stream reaches anything else, the loop's flush and segment never arrive
  // downstream.
  void Watch(GstPad* decoded);
  // Asked at each end of the file: whether it can start over (the file
  // may be gone); when not, the streams end.
  void SetCanStartOver(std::function<bool()> canStartOver) { canStartOver_ = std::move(canStartOver); }
  // An element that keeps the stream at its own speed while looping: a
  // broadcast may have no sink that waits on the clock.
  void AddPacer(GstElement* pacer) { pacers_.push_back(pacer); }
  void SetLooping(bool looping) override;
  void Seek(qint64 position) override;
  int Loops() const override { return loops_.load(); }

 private:
  struct Stream {
    GstSegment first{};    // the segment downstream keeps seeing
    GstSegment current{};  // the decoder's own segment since the last start
    bool haveFirst = false;
    bool ended = false;
    bool restarting = false;  // between a flush and the first data after it
    GstClockTime end = 0;     // running time, on the continuous timeline, of the last data
  };

  static GstPadProbeReturn OnData(GstPad* pad, GstPadProbeInfo* info, gpointer self);
  GstPadProbeReturn Event(GstPad* pad, GstPadProbeInfo* info);
  // Events that travel up to the decoder.
  GstPadProbeReturn Upstream(GstPadProbeInfo* info);
  // False for data that must not go on.
  bool Retime(Stream& stream, GstBuffer* buffer);

  QMutex mutex_;
  std::map<GstPad*, Stream> streams_;
  std::vector<gst::PadProbe> probes_;
  GstClockTime offset_ = 0;  // continuous running time at the start of this pass
  bool flushing_ = false;    // a flush is on its way through the streams
  bool ending_ = false;      // the file is gone: its streams end
  std::function<bool()> canStartOver_;
  std::vector<GstElement*> pacers_;  // owned by the file source's bin
  std::atomic<bool> looping_{false};
  std::atomic<int> loops_{0};
};

}  // namespace vantora::detail
