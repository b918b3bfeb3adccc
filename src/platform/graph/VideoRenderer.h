#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>

#include <atomic>

#include "platform/graph/Filter.h"

namespace vantora {

// Tells the GUI thread that a new picture is waiting at a video renderer.
class FrameNotifier : public QObject {
  Q_OBJECT
 signals:
  void frameReady(const QImage& frame);
};

// The video renderer: counts every picture it receives and hands the newest
// one to the GUI thread. It never touches a widget, so it works headless.
class VideoRenderer : public Filter {
 public:
  ~VideoRenderer() override;

  static std::shared_ptr<VideoRenderer> Create();

  int FrameCount() const { return frames_.load(); }
  QImage LatestFrame() const;
  // Lives on the GUI thread; frameReady is emitted there, at most once per
  // delivered picture and never queued up behind a busy GUI.
  FrameNotifier* Notifier() const { return notifier_.get(); }

  // Streaming thread: keeps the picture (a framework sample, held without
  // conversion so the stream is not slowed) and schedules its delivery.
  void Deliver(std::shared_ptr<void> sample);

 private:
  template <typename F, typename... Args>
  friend std::shared_ptr<F> MakeFilter(Args&&... args);
  VideoRenderer();
  void Build() override;

  std::atomic<int> frames_{0};
  std::atomic<bool> deliveryPending_{false};
  mutable QMutex mutex_;
  std::shared_ptr<void> latest_;
  std::unique_ptr<FrameNotifier> notifier_;
};

}  // namespace vantora
