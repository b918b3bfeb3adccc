/*
 * Owns the capture record and passes it with the host to the free capture routines, adding a watch
 * over the device. A build stores the device's name and ID and connects the graph's error signal;
 * an error at the device marks it lost and starts the poll timer, which runs until the device is
 * listed again. The lost_ flag ties these paths together, and a new build or a clear resets it and
 * stops the timer.
 */
#include "capture/CaptureSource.h"

#include "capture/CaptureBroadcast.h"
#include "capture/CaptureCommon.h"
#include "capture/CaptureGraph.h"
#include "capture/PreviewFormat.h"
#include "common/Log.h"
#include "platform/WriterInGraph.h"
#include "platform/graph/DeviceList.h"
#include "platform/wm/ASFWriter.h"

namespace vantora {

CaptureSource::CaptureSource(CaptureHost& host, QObject* parent) : QObject(parent), host_(host) {
  poll_.setInterval(1000);
  connect(&poll_, &QTimer::timeout, this, &CaptureSource::Poll);
}

CaptureSource::~CaptureSource() {
  poll_.stop();
  if (record_.Graph) {
    // Disconnected first, so an error raised during the teardown cannot reach OnGraphError.
    record_.Graph->disconnect(this);
    try {
      if (record_.AsfWriter) LeaveWriterFromGraph(*record_.AsfWriter, *record_.Graph, record_.AsfWriterFilter);
      record_.Graph->Stop();
      record_.Graph->ClearGraph();
    } catch (const std::exception&) {
    }
  }
}

void CaptureSource::CreateGraphAnalog() {
  poll_.stop();
  lost_ = false;
  host_.ReloadDeviceSettings();
  // The qualifier is needed: unqualified, the name would find this member function.
  vantora::CreateGraphAnalog(host_, record_);
  WatchDevice();
}

void CaptureSource::RestartTVPreview() {
  host_.ReloadDeviceSettings();
  vantora::RestartTVPreview(host_, record_);
  // Unlike CreateGraphAnalog, this path keeps lost_ and the timer as they are, so the watch goes
  // on.
  if (lost_) {
    // The device is still away: the rebuilt graph has nothing to show.
    if (record_.Graph) record_.Graph->Stop();
    host_.SetCaptionSuffix(QStringLiteral(" - Device lost"));
  }
}

MediaResult CaptureSource::TVInsertInfTeeforBroadcast() { return vantora::TVInsertInfTeeforBroadcast(host_, record_); }

void CaptureSource::ClearTVCardGraph() {
  WriteLog(QStringLiteral("Inf - Clear TVCardGraph..."));
  poll_.stop();
  lost_ = false;
  if (record_.Graph) {
    Graph& graph = *record_.Graph;
    graph.disconnect(this);
    try {
      if (record_.AsfWriter) LeaveWriterFromGraph(*record_.AsfWriter, graph, record_.AsfWriterFilter);
    } catch (const std::exception&) {
    }
    graph.Stop();
    graph.ClearGraph();
    graph.SetActive(false);
    host_.DetachVideoWindow();
    try {
      record_.BroadcastSettings = broadcast_settings{};
    } catch (const std::exception&) {
    }
    record_.Reset();
    host_.SetCaptionSuffix(QString());
  }
  WriteLog(QStringLiteral("Inf - Done."));
}

void CaptureSource::WatchDevice() {
  deviceName_.clear();
  deviceId_.clear();
  // A build that found no device leaves the name and ID empty.
  if (!record_.Graph || !record_.CaptureFilter) return;
  const DeviceList list(DeviceCategory::VideoInput, capture_detail::IncludeVirtualDevices(host_));
  deviceName_ = list.FriendlyName(record_.DeviceIndex);
  deviceId_ = list.DisplayName(record_.DeviceIndex);
  // The same Graph object can serve several builds, and the unique connection keeps one error from
  // calling the slot twice.
  connect(record_.Graph.get(), &Graph::errorStopped, this, &CaptureSource::OnGraphError, Qt::UniqueConnection);
}

bool CaptureSource::DevicePresent() const {
  // The ID decides when there is one, so a second device with the same name does not pass for the
  // lost one.
  const DeviceList list(DeviceCategory::VideoInput, capture_detail::IncludeVirtualDevices(host_));
  for (int i = 0; i < list.Count(); ++i)
    if (deviceId_.isEmpty() ? list.FriendlyName(i) == deviceName_ : list.DisplayName(i) == deviceId_) return true;
  return false;
}

void CaptureSource::OnGraphError(const QString& text) {
  if (lost_) return;
  // Errors of other filters (a renderer, the writer) are logged by the
  // graph; the device counts as lost when its filter failed or it is gone.
  const bool atDevice = text.startsWith(capture_detail::kCaptureFilterName + QStringLiteral(": "));
  if (atDevice || !DevicePresent()) MarkLost();
}

void CaptureSource::MarkLost() {
  // Set before the graph is stopped, so errors that follow return early in OnGraphError and the
  // host hears of the loss once.
  lost_ = true;
  WriteLog(QStringLiteral("Err - Capture device lost: ") + deviceName_);
  if (record_.Graph) record_.Graph->Stop();
  host_.SetCaptionSuffix(QStringLiteral(" - Device lost"));
  poll_.start();
  host_.CaptureDeviceLost(deviceName_);
}

void CaptureSource::Poll() {
  if (!lost_) {
    poll_.stop();
    return;
  }
  if (!DevicePresent()) return;
  poll_.stop();
  lost_ = false;
  WriteLog(QStringLiteral("Inf - Capture device returned: ") + deviceName_);
  // The host usually rebuilds (ClearTVCardGraph, CreateGraphAnalog) here.
  host_.CaptureDeviceReturned(deviceName_);
}

}  // namespace vantora
