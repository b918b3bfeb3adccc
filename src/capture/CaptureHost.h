#pragma once

#include <QString>

#include <memory>

namespace vantora {

class ConfigStore;
class VideoRenderer;

// What the capture routines need of the source that owns the capture record:
// its identity and settings, its video window, its volume and its caption.
class CaptureHost {
 public:
  virtual ~CaptureHost() = default;

  virtual int SourceNumber() const = 0;
  // "Session\MediaSource" + N.
  virtual QString KeyPrefix() const = 0;
  virtual ConfigStore& Store() = 0;
  // A fresh renderer for the source's video window; the caller adds it to
  // its graph under the name "VideoWindow1".
  virtual std::shared_ptr<VideoRenderer> AttachVideoWindow() = 0;
  virtual void DetachVideoWindow() = 0;
  // The volume steps of the frame, once a graph is built.
  virtual void ApplyVolume() = 0;
  // Caption "Media Source " + N + suffix.
  virtual void SetCaptionSuffix(const QString& suffix) = 0;
  // The capture device went away while its graph ran; it is watched for.
  virtual void CaptureDeviceLost() = 0;
  // The lost device is back: the source rebuilds its graph.
  virtual void CaptureDeviceReturned() = 0;
};

}  // namespace vantora
