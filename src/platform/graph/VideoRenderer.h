#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>

#include <atomic>
#include <cstdint>

#include "platform/graph/Filter.h"

typedef struct _GstElement GstElement;
typedef struct _GstSample GstSample;

namespace vantora {

// Tells the GUI thread that a new picture is waiting at a video renderer.
class FrameNotifier : public QObject {
  Q_OBJECT
 signals:
  void frameReady(const QImage& frame);
};

// The video renderer: counts every picture it receives and hands the newest
// one to the GUI thread. It never touches a widget, so it works headless.
// A window tells it what it can show (SetView); pictures are scaled down to
// that before their one colour conversion, and pictures nobody would see are
// not converted at all: they only keep the clock, as gaps.
class VideoRenderer : public Filter {
 public:
  ~VideoRenderer() override;

  static std::shared_ptr<VideoRenderer> Create();

  int FrameCount() const { return frames_.load(); }
  // Pictures that reached the renderer but were not converted.
  int FramesSkipped() const { return skipped_.load(); }
  QImage LatestFrame() const;
  // Lives on the GUI thread; frameReady is emitted there, at most once per
  // delivered picture and never queued up behind a busy GUI.
  FrameNotifier* Notifier() const { return notifier_.get(); }

  // Any thread. `area` is the largest picture the window draws (in device
  // pixels; empty: the picture's own size); a window that is not `seen`
  // converts nothing; `maxRate` (pictures per second, 0: no limit) is the
  // most the window repaints. Until called, everything is shown as it comes.
  void SetView(QSize area, bool seen, double maxRate);

  // Streaming thread: keeps the picture (the framework's memory, held
  // without a copy) and schedules its delivery.
  void Deliver(GstSample* sample);
  // Streaming thread: whether the picture at `pts` (nanoseconds, or the
  // framework's "none") is converted.
  bool Wanted(std::uint64_t pts);
  // Streaming thread: the size of the pictures coming in, with their pixel
  // aspect applied.
  void SetInputSize(QSize size);
  // Streaming thread: whether the sink's report on the picture just shown
  // goes upstream; lateness does, and being on time again after it.
  bool PassQualityReport(bool late);

 private:
  template <typename F, typename... Args>
  friend std::shared_ptr<F> MakeFilter(Args&&... args);
  VideoRenderer();
  void Build() override;
  void ApplyScale();
  struct Layout;
  // Streaming thread.
  QImage ToImage(GstSample* sample);

  std::atomic<int> frames_{0};
  std::atomic<int> skipped_{0};
  std::atomic<bool> deliveryPending_{false};
  std::atomic<bool> seen_{true};
  std::atomic<std::uint64_t> minInterval_{0};
  std::uint64_t lastPts_ = UINT64_MAX;
  bool lateBefore_ = false;  // streaming thread only
  mutable QMutex mutex_;
  QImage latest_;
  std::unique_ptr<Layout> layout_;  // streaming thread only
  QSize area_;
  QSize input_;
  QSize scaledTo_;
  GstElement* scaleCaps_ = nullptr;  // owned by the renderer's bin
  std::shared_ptr<void> inputProbe_;  // removed before the renderer goes
  std::shared_ptr<void> qualityProbe_;  // likewise
  std::unique_ptr<FrameNotifier> notifier_;
};

}  // namespace vantora
