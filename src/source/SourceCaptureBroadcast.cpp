// The capture half of a source's broadcast: the tees go into the running
// capture graph and the writer joins them; stopping rebuilds the plain
// preview and keeps the writer for the next start.

#include "broadcast/BroadcastPipeline.h"
#include "capture/CaptureCommon.h"
#include "capture/CaptureSource.h"
#include "platform/graph/GraphUtils.h"
#include "capture/MpegHardwareGraph.h"
#include "capture/PreviewFormat.h"
#include "common/Log.h"
#include "platform/graph/DeviceList.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/graph/Graph.h"
#include "platform/graph/Pin.h"
#include "platform/wm/ASFWriter.h"
#include "common/UserPrompts.h"
#include "source/SourceCore.h"
#include "source/VolumeLevel.h"

namespace vantora {
namespace {

const QString kCaptureFailed =
    QStringLiteral("The broadcast failed to start. Please adjust the broadcast settings and try again.");
const QString kNoDevice = QStringLiteral("no video capture device is connected");
const QString kNoWriter = QStringLiteral("the Windows Media writer cannot be created");

bool SoundReachesTee(const TTVCard_Analog& record) {
  if (!record.AudioTee) return false;
  for (const PinPtr& pin : record.AudioTee->Pins())
    if (pin->Direction() == PinDirection::Input && pin->IsConnected()) return true;
  return false;
}

// A broadcast with sound needs a source feeding the audio tee, or its writer
// waits for sound forever. Why there is none: a sound device that is not
// listed may still be plugged in (every start binds it anew, so a retry can
// help); one that is listed but could not be joined, or the device's own
// sound missing, stays so.
std::optional<BroadcastFailure> MissingSound(const CaptureDeviceSettings& device, const TTVCard_Analog& record) {
  if (record.BroadcastSettings.StreamType == stVideoOnly || SoundReachesTee(record)) return std::nullopt;
  if (device.audioPinRendering)
    return BroadcastFailure{BroadcastFailure::Step::Join, kCaptureFailed, false,
                            QStringLiteral("its capture device gives no sound")};
  const bool cardDevice = device.streamRenderAudio;
  const int index = cardDevice ? device.streamRendering : device.audioCapture;
  const DeviceList list(cardDevice ? DeviceCategory::KsAudio : DeviceCategory::AudioInput, device.virtualDevices);
  if (index >= list.Count())
    return BroadcastFailure{BroadcastFailure::Step::Join, kCaptureFailed, true,
                            QStringLiteral("its sound input %1 is not connected").arg(index)};
  return BroadcastFailure{BroadcastFailure::Step::Join, kCaptureFailed, false,
                          QStringLiteral("its sound cannot reach the writer")};
}

}  // namespace

std::optional<BroadcastFailure> SourceCore::StartCaptureBroadcast() {
  if (!capture_) {
    return Fail(
        {BroadcastFailure::Step::Settings, kCaptureFailed, false, QStringLiteral("its capture device is not open")});
  }
  TTVCard_Analog& record = capture_->Record();
  if (record.BroadcastPrepared && record.Graph && state_ == bsPaused) {
    record.Graph->Run();
    BroadcastRuns();
    return std::nullopt;
  }
  // A graph built without a device is built again: a device listed since
  // (plugged in, or the virtual ones switched on) is found, and a retry can
  // succeed. Without one there is nothing to broadcast: say so rather than
  // serve an empty stream; a device may still come.
  if (!record.Graph || !record.CaptureFilter) RebuildCaptureGraph();
  if (!record.Graph || !record.CaptureFilter) {
    WriteLog(QStringLiteral("Err - Failed broadcast start: no video capture device."));
    return Fail({BroadcastFailure::Step::Settings, kCaptureFailed, true, kNoDevice});
  }
  // A halted broadcast left its tees in the stopped graph: the plain
  // preview comes back before they go in again.
  if (record.VideoTee || record.AudioTee) capture_->RestartTVPreview();
  record.BroadcastPrepared = true;
  if (const auto unreadable = LoadSettings()) {
    WriteLog(QStringLiteral("Err - Failed broadcast start; Error: ") + *unreadable);
    record.BroadcastPrepared = false;
    return Fail({BroadcastFailure::Step::Settings, kCaptureFailed, false,
                 QStringLiteral("its broadcast settings cannot be read (%1)").arg(*unreadable)});
  }
  record.BroadcastSettings = settings_.broadcast;
  PrepareASFWriter(record.AsfWriter, record.BroadcastSettings, settings_.relay, settings_.rtmp,
                   settings_.webrtc, settings_.fileNaming.mode, sourceNumber_, &prompts_);
  if (!record.AsfWriter) {
    WriteLog(QStringLiteral("Err - Failed broadcast start."));
    record.BroadcastPrepared = false;
    return Fail({BroadcastFailure::Step::Writer, kCaptureFailed, false, kNoWriter});
  }
  const MediaResult joined = CaptureBroadcastBranch();
  const bool throughTees = !record.HasMpegEncoder || settings_.device.forcePreview;
  // Without sound the join fails or the writer would wait for it: the
  // start fails with the reason, whether or not it may pass.
  if (throughTees) {
    if (std::optional<BroadcastFailure> missing = MissingSound(settings_.device, record)) {
      WriteLog(QStringLiteral("Err - Failed broadcast start: ") + missing->reason + u'.');
      const BroadcastFailure failure = Fail(*missing);
      capture_->RestartTVPreview();
      return failure;
    }
  }
  QString reason = Failed(joined)
                       ? QStringLiteral("its capture graph cannot be joined to the writer (%1)").arg(ErrorText(joined))
                       : QStringLiteral("its capture graph cannot be joined to the writer");
  if (record.BroadcastPrepared) {
    const MediaResult ran = record.Graph->Run();
    if (Failed(ran)) {
      reason = QStringLiteral("its capture graph cannot run (%1)").arg(ErrorText(ran));
      record.BroadcastPrepared = false;
    } else if (const std::optional<QString> refusal = WriterRefusal()) {
      EndFailedBroadcast(*refusal);
      return BroadcastFailure{BroadcastFailure::Step::Run, kCaptureFailed, false, *refusal};
    } else {
      BroadcastRuns();
      ApplyVolume();
      return std::nullopt;
    }
  }
  WriteLog(QStringLiteral("Err - Failed broadcast start; Error: ") + reason);
  const BroadcastFailure failure = JoinFailure(kCaptureFailed, record.AsfWriter.get(), reason);
  capture_->RestartTVPreview();
  return failure;
}

MediaResult SourceCore::CaptureBroadcastBranch() {
  TTVCard_Analog& record = capture_->Record();
  const int streamType = record.BroadcastSettings.StreamType;
  record.VideoTee.reset();
  record.AudioTee.reset();
  if (streamType != stAudioOnly) CreateFilterByClsid(clsid::InfTee, record.VideoTee);
  if (streamType != stVideoOnly) CreateFilterByClsid(clsid::InfTee, record.AudioTee);
  CaptureHost& host = *this;
  MediaResult joined = hr::S_OK;
  if (!record.HasMpegEncoder || settings_.device.forcePreview) {
    joined = capture_->TVInsertInfTeeforBroadcast();
    LogGraphListing(host, record, QStringLiteral("Inf - Graph :"), QStringLiteral("Err - Graph Listing."));
  } else {
    RebuildMpegHardwareGraph(host, record);
  }
  // The encoder graph can end before the writer joins (no demultiplexer, no
  // input the encoder takes): that is no broadcast.
  if (record.BroadcastPrepared && !(record.AsfWriter && record.AsfWriter->InGraph())) {
    WriteLog(QStringLiteral("Err - The broadcast branch did not reach the writer."));
    record.BroadcastPrepared = false;
  }
  return joined;
}

bool SourceCore::RebuildCaptureUnderWriter() {
  const broadcast_settings settings = capture_->Record().BroadcastSettings;
  std::unique_ptr<TASFWriter> kept = KeepWriter();
  RebuildCaptureGraph();
  if (!kept) return false;
  RejoinCapture(std::move(kept), settings);
  return true;
}

void SourceCore::RejoinCapture(std::unique_ptr<TASFWriter> writer, const broadcast_settings& settings) {
  TTVCard_Analog& record = capture_->Record();
  // Until a graph takes it, the writer waits here, serving the slate.
  record.AsfWriter = std::move(writer);
  if (!record.Graph || !record.CaptureFilter || capture_->DeviceLost()) return;
  record.BroadcastSettings = settings;
  record.BroadcastPrepared = true;
  CaptureBroadcastBranch();
  if (!record.BroadcastPrepared || Failed(record.Graph->Run())) {
    WriteLog(QStringLiteral("Err - ConnectASFWriter Failed."));
    return;
  }
  ApplyVolume();
  ShowRunningCaption();
}

void SourceCore::ShowMessage(const QString& text) { prompts_.ShowMessage(text); }

void SourceCore::CaptureDeviceLost(const QString&) {
  resumeAfterDeviceReturn_ = state_ == bsOn;
  SetCaptionSuffix(QStringLiteral(" - Device lost"));
  // Players get the slate from now on; nothing counts the source as on.
  if (state_ == bsOn && !stalled_) SetStalled(true);
}

void SourceCore::CaptureDeviceReturned(const QString&) {
  const bool resume = resumeAfterDeviceReturn_ && state_ == bsOn;
  resumeAfterDeviceReturn_ = false;
  captureVolumeLevel_ = VolumeLevelForPosition(volumePosition_);
  if (!resume) {
    RebuildCaptureGraph();
    return;
  }
  // The writer keeps its port, its players and its file; the rebuilt graph
  // feeds it again.
  if (!RebuildCaptureUnderWriter()) StartBroadcast();
  if (!enabled_) Disable();
}

}  // namespace vantora
