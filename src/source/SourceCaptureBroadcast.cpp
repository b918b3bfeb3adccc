// The capture half of a source's broadcast: the tees go into the running
// capture graph and the writer joins them; stopping rebuilds the plain
// preview and keeps the writer for the next start.

#include "broadcast/BroadcastPipeline.h"
#include "capture/CaptureSource.h"
#include "capture/GraphUtils.h"
#include "capture/MpegHardwareGraph.h"
#include "capture/PreviewFormat.h"
#include "common/Log.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/graph/Graph.h"
#include "platform/wm/ASFWriter.h"
#include "common/UserPrompts.h"
#include "source/SourceCore.h"
#include "source/VolumeLevel.h"

namespace vantora {
namespace {

const QString kCaptureFailed =
    QStringLiteral("The broadcast failed to start. Please adjust the broadcast settings and try again.");

}  // namespace

std::optional<BroadcastFailure> SourceCore::StartCaptureBroadcast() {
  SetCaptionSuffix(QStringLiteral(" - Broadcast ON"));
  if (!capture_) return Fail({BroadcastFailure::Step::Settings, kCaptureFailed, false});
  TTVCard_Analog& record = capture_->Record();
  if (record.BroadcastPrepared && record.Graph && state_ == bsPaused) {
    record.Graph->Run();
    state_ = bsOn;
    return std::nullopt;
  }
  // Without a device there is nothing to broadcast: say so rather than
  // serve an empty stream.
  if (!record.Graph || !record.CaptureFilter) {
    WriteLog(QStringLiteral("Err - Failed broadcast start."));
    return Fail({BroadcastFailure::Step::Settings, kCaptureFailed, true});
  }
  // A halted broadcast left its tees in the stopped graph: the plain
  // preview comes back before they go in again.
  if (record.VideoTee || record.AudioTee) capture_->RestartTVPreview();
  record.BroadcastPrepared = true;
  try {
    record.BroadcastSettings = ReadBroadcastSettings(store_, keyPrefix_);
    if (!previewShown_) record.BroadcastSettings.DisablePreview = true;
  } catch (const ConfigStoreError& e) {
    WriteLog(QStringLiteral("Err - Failed broadcast start; Error: ") + QString::fromUtf8(e.what()));
    record.BroadcastPrepared = false;
    return Fail({BroadcastFailure::Step::Settings, kCaptureFailed, false});
  }
  PrepareASFWriter(record.AsfWriter, record.BroadcastSettings, store_, keyPrefix_, sourceNumber_, &prompts_);
  const int streamType = record.BroadcastSettings.StreamType;
  record.VideoTee.reset();
  record.AudioTee.reset();
  if (streamType != stAudioOnly) CreateFilterByClsid(clsid::InfTee, record.VideoTee);
  if (streamType != stVideoOnly) CreateFilterByClsid(clsid::InfTee, record.AudioTee);
  if (!record.AsfWriter) {
    WriteLog(QStringLiteral("Err - Failed broadcast start."));
    record.BroadcastPrepared = false;
    return Fail({BroadcastFailure::Step::Writer, kCaptureFailed, false});
  }
  CaptureHost& host = *this;
  if (!record.HasMpegEncoder || store_.ReadBoolean(keyPrefix_ + keys::ForcePreview, false)) {
    capture_->TVInsertInfTeeforBroadcast();
    LogGraphListing(host, record, QStringLiteral("Inf - Graph :"), QStringLiteral("Err - Graph Listing."));
  } else {
    RebuildMpegHardwareGraph(host, record);
    if (!record.BroadcastPrepared) state_ = bsNone;
  }
  if (record.BroadcastPrepared) {
    const HRESULT ran = record.Graph->Run();
    if (Failed(ran)) {
      WriteLog(QStringLiteral("Err - Failed broadcast start; Error: ") + ErrorText(ran));
      record.BroadcastPrepared = false;
    } else {
      state_ = bsOn;
      ApplyVolume();
      return std::nullopt;
    }
  }
  WriteLog(QStringLiteral("Err - Failed broadcast start."));
  const BroadcastFailure failure = JoinFailure(kCaptureFailed, record.AsfWriter.get());
  capture_->RestartTVPreview();
  return failure;
}

void SourceCore::ShowMessage(const QString& text) { prompts_.ShowMessage(text); }

void SourceCore::CaptureDeviceLost(const QString&) {
  resumeAfterDeviceReturn_ = state_ == bsOn;
  SetCaptionSuffix(QStringLiteral(" - Device lost"));
}

void SourceCore::CaptureDeviceReturned(const QString&) {
  const bool resume = resumeAfterDeviceReturn_;
  resumeAfterDeviceReturn_ = false;
  captureVolumeLevel_ = VolumeLevelForPosition(volumePosition_);
  // The writer leaves with the old graph; the broadcast starts again on the
  // same port with the settings it had.
  if (resume) state_ = bsStopped;
  RebuildCaptureGraph();
  if (resume && enabled_) StartBroadcast();
}

}  // namespace vantora
