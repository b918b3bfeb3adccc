#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "settings/CaptureDeviceSettings.h"

namespace vantora {

class VideoRenderer;

// What the capture routines need of the source that owns the capture record:
// its identity and settings, its video window, its volume and its caption.
class CaptureHost {
 public:
  virtual ~CaptureHost() = default;

  virtual int SourceNumber() const = 0;
  // The device settings as the source loaded them.
  virtual const CaptureDeviceSettings& DeviceSettings() const = 0;
  // Loads them again from the store: every graph build starts with what is
  // stored now (the settings dialog stores values it only applied live).
  virtual void ReloadDeviceSettings() = 0;
  // Stores what the device could not do, in the record and the store.
  virtual void CorrectDeviceSettings(DeviceCorrection correction) = 0;
  // A fresh renderer for the source's video window; the caller adds it to
  // its graph under the name "VideoWindow1".
  virtual std::shared_ptr<VideoRenderer> AttachVideoWindow() = 0;
  virtual void DetachVideoWindow() = 0;
  // The volume steps of the frame, once a graph is built.
  virtual void ApplyVolume() = 0;
  // Caption "Media Source " + N + suffix.
  virtual void SetCaptionSuffix(const QString& suffix) = 0;

  // A plain message box for a failure the user must know about (a missing
  // system filter); the log has the same text.
  virtual void ShowMessage(const QString& /*text*/) {}

  // The frame's hidden filter list ("graph_list"): the filters of the graph
  // just built, in enumeration order.
  virtual void SetGraphList(const QStringList& /*filters*/) {}

  // The capture device stopped delivering (unplugged, driver failure) or left
  // the device list; the graph is stopped and the caption says " - Device
  // lost". The source keeps its record and watches for the device.
  virtual void CaptureDeviceLost(const QString& /*deviceName*/) {}
  // The lost device is back in the device list. The host decides what
  // follows: usually ClearTVCardGraph + CreateGraphAnalog (the record's
  // filter is stale), then a broadcast start when one was running.
  virtual void CaptureDeviceReturned(const QString& /*deviceName*/) {}
};

}  // namespace vantora
