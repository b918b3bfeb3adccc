#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include "capture/TVCard_Analog.h"

namespace vantora {

class CaptureHost;

// A capture source without widgets: owns the capture record and runs the
// capture routines on it for its host (the source core). It also watches
// the capture device: when the running graph fails at the device or the
// device leaves the device list, the source logs it, shows " - Device lost",
// tells the host (CaptureDeviceLost) and polls the device list every second
// until the device is back, then tells the host (CaptureDeviceReturned).
class CaptureSource : public QObject {
  Q_OBJECT

 public:
  explicit CaptureSource(CaptureHost& host, QObject* parent = nullptr);
  ~CaptureSource() override;

  TTVCard_Analog& Record() { return record_; }
  const TTVCard_Analog& Record() const { return record_; }

  // Builds and runs the preview from an empty record, with the device
  // settings as stored now.
  void CreateGraphAnalog();
  // The plain preview again (after a broadcast stopped), with the device
  // settings as stored now.
  void RestartTVPreview();
  // Stop, clear, release everything, zero the record (writer
  // included); plain caption.
  void ClearTVCardGraph();
  // The tees into the running graph and the writer joined (the
  // start has set BroadcastPrepared, made the tees and prepared the writer).
  MediaResult TVInsertInfTeeforBroadcast();

  // The device watch.
  bool DeviceLost() const { return lost_; }
  QString WatchedDeviceName() const { return deviceName_; }
  void SetPollInterval(int milliseconds) { poll_.setInterval(milliseconds); }

 private:
  void WatchDevice();
  void OnGraphError(const QString& text);
  void MarkLost();
  void Poll();
  bool DevicePresent() const;

  CaptureHost& host_;
  TTVCard_Analog record_;
  QTimer poll_;
  QString deviceName_;
  QString deviceId_;
  bool lost_ = false;
};

}  // namespace vantora
