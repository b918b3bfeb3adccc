/*
 * Takes one media source, a capture device or a media file, through preview, broadcast, pause and
 * stop. A start builds or reuses a graph, joins the writer to it, runs it and waits for the
 * writer's first output before state_ becomes bsOn. From then on a one-second watchdog reads the
 * writer's health, marks stalls and rebuilds the graph. A serving writer can be lifted out of one
 * graph and put into the next, which lets a device restart, a stall or a file change keep its
 * players. state_, stalled_ and enabled_ together decide what is shown, and Init has to run first,
 * because it creates the file or capture object the other methods work through.
 */
#include "source/SourceCore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <algorithm>

#include "broadcast/BroadcastPipeline.h"
#include "broadcast/PortFailureText.h"
#include "broadcast/RtmpSettings.h"
#include "broadcast/WriterSetup.h"
#include "common/Log.h"
#include "common/UserPrompts.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "platform/graph/Graph.h"
#include "platform/StreamAddress.h"
#include "platform/WriterInGraph.h"
#include "platform/graph/VideoRenderer.h"
#include "platform/wm/ASFWriter.h"
#include "capture/CaptureSource.h"
#include "settings/SourceSound.h"
#include "source/VolumeLevel.h"

namespace vantora {
namespace {

const QString kMediaFileFailed =
    QStringLiteral("The media file broadcast failed to start. Please adjust the broadcast settings and try again.");
const QString kCaptureFailed =
    QStringLiteral("The broadcast failed to start. Please adjust the broadcast settings and try again.");
const QString kNoWriter = QStringLiteral("the Windows Media writer cannot be created");

// A broadcast that delivers no source data for this long is stalled.
constexpr qint64 kStallMs = 3000;
// A stalled broadcast whose rebuilt graph still delivers nothing is rebuilt
// again after this long.
constexpr qint64 kHealAgainMs = 15000;
// How long a start waits for the writer's first output before it counts as
// started; a writer that fails later is caught by the watchdog.
constexpr int kFirstOutputMs = 3000;

}  // namespace

// Wires the timers but builds no graph; that waits for Init. The relay timer starts here and keeps
// running, while the position timer and the watchdog are started by the playback and broadcast
// paths.
SourceCore::SourceCore(ConfigStore& store, UserPrompts& prompts, int sourceNumber, SourceKind kind)
    : store_(store),
      prompts_(prompts),
      sourceNumber_(sourceNumber),
      kind_(kind) {
  positionTimer_.setInterval(1000);
  connect(&positionTimer_, &QTimer::timeout, this, [this] {
    // mediaFile_ is null for a capture source and before Init, so the tick checks it.
    if (mediaFile_) mediaFile_->Timer1Timer();
  });
  // The relay runs on a thread of its own; its state and the RTMP push's
  // are read from here.
  relayTimer_.setInterval(1000);
  connect(&relayTimer_, &QTimer::timeout, this, [this] {
    // The text is compared with the last one sent, so listeners hear of changes and not of each
    // tick. When the writer goes away the text turns empty, and that change is sent as well.
    if (const QString text = RelayStateText(); text != relayText_) {
      relayText_ = text;
      emit relayStateChanged(text);
    }
    if (const QString text = RtmpStateText(); text != rtmpText_) {
      rtmpText_ = text;
      emit rtmpStateChanged(text);
    }
  });
  relayTimer_.start();
  watchdog_.setInterval(1000);
  connect(&watchdog_, &QTimer::timeout, this, &SourceCore::WatchBroadcast);
  // Browser viewers are told what the broadcast does.
  connect(this, &SourceCore::shownChanged, this, [this] {
    // The methods that emit shownChanged set state_, stalled_ or enabled_ first, so Shown()
    // already gives the new condition here. With no writer there are no viewers to tell.
    TASFWriter* writer = Writer();
    if (!writer) return;
    const BroadcastShown shown = Shown();
    writer->SetCondition(shown == BroadcastShown::Stalled  ? wm::BroadcastCondition::Stalled
                         : shown == BroadcastShown::Paused ? wm::BroadcastCondition::Paused
                                                           : wm::BroadcastCondition::On);
  });
}

SourceCore::~SourceCore() {
  // The graphs go before the renderer and the timer they report to.
  mediaFile_.reset();
  capture_.reset();
}

// The suffix is kept while the source is disabled, so Enable brings it back by itself. Source 2 on
// air reads "Media Source 2 - Broadcast ON", then "Media Source 2 - Disabled", then the first text
// again.
QString SourceCore::Caption() const {
  // A disabled source shows nothing and sends nothing, whatever its state.
  return QStringLiteral("Media Source ") + QString::number(sourceNumber_) +
         (enabled_ ? captionSuffix_ : QStringLiteral(" - Disabled"));
}

QString SourceCore::SourceName() const {
  return kind_ == SourceKind::MediaFile ? QString() : settings_.device.ShownDeviceName(sourceNumber_);
}

void SourceCore::SetCaptionSuffix(const QString& suffix) {
  captionSuffix_ = suffix;
  emit captionChanged(Caption());
}

// Replaces the renderer on each call. The signal follows the assignment, so a listener that asks
// for the renderer gets the new one.
std::shared_ptr<VideoRenderer> SourceCore::AttachVideoWindow() {
  renderer_ = VideoRenderer::Create();
  emit rendererChanged();
  return renderer_;
}

// Returns without a signal when no renderer is held, so detaching twice, as a join followed by a
// graph clear may do, notifies listeners once.
void SourceCore::DetachVideoWindow() {
  if (!renderer_) return;
  renderer_.reset();
  emit rendererChanged();
}

void SourceCore::SetBroadcastingMode(bool broadcasting) {
  broadcastingMode_ = broadcasting;
  emit broadcastingModeChanged(broadcasting);
}

// Init creates mediaFile_ or capture_ according to kind_, and the graph is looked up through
// whichever exists. Null means that no graph is built at the moment, which callers have to expect.
Graph* SourceCore::CurrentGraph() const {
  if (mediaFile_) return mediaFile_->Record().FileGraph.get();
  return capture_ ? capture_->Record().Graph.get() : nullptr;
}

// Turns a store error into a returned text, so that a start can fail with the reason while Init
// merely logs it.
std::optional<QString> SourceCore::LoadSettings() {
  try {
    ReadSourceSettings(store_, sourceNumber_, settings_);
  } catch (const ConfigStoreError& e) {
    return QString::fromUtf8(e.what());
  }
  // Overrides the value in memory alone; the stored preference is not written, so it counts again
  // once the preview is shown and the settings are reloaded.
  if (!previewShown_) settings_.broadcast.DisablePreview = true;
  emit sourceNameChanged();
  return std::nullopt;
}

// Reads the device part alone and leaves the broadcast settings as they were. Unlike LoadSettings
// it logs an error instead of returning it.
void SourceCore::ReloadDeviceSettings() {
  try {
    settings_.device = ReadCaptureDeviceSettings(store_, sourceNumber_);
  } catch (const ConfigStoreError& e) {
    // The graph is built with the values read before.
    WriteLog(QStringLiteral("Err - Media Source %1: ").arg(sourceNumber_) + QString::fromUtf8(e.what()));
    return;
  }
  emit sourceNameChanged();
}

// The correction goes both into the settings in use and into the store. With the first alone, the
// next ReloadDeviceSettings would read the old value back.
void SourceCore::CorrectDeviceSettings(DeviceCorrection correction) {
  ApplyDeviceCorrection(settings_.device, correction);
  WriteDeviceCorrection(store_, sourceNumber_, correction);
}

void SourceCore::Init() {
  SetCaptionSuffix(QString());
  // A start reads them again and fails with the reason.
  if (const auto unreadable = LoadSettings())
    WriteLog(QStringLiteral("Err - Media Source %1: ").arg(sourceNumber_) + *unreadable);
  // Mute and level have to be read before a graph is built: ApplyVolume writes volumePosition_
  // back to the store, so a call before this point would replace the operator's stored level.
  const SourceSound sound = ReadSourceSound(store_, sourceNumber_);
  muted_ = sound.muted;
  volumePosition_ = sound.level;
  state_ = bsNone;
  SetBroadcastingMode(false);
  if (kind_ == SourceKind::MediaFile) {
    MediaFileView& view = *this;
    // The object is assigned before it plays anything, because calls that come back into this
    // class, such as ApplyVolume, find their graph through mediaFile_.
    mediaFile_ = std::make_unique<MediaFileSource>(store_, sourceNumber_, view);
    fileVolumeLevel_ = VolumeLevelForPosition(volumePosition_);
    PlayFile();
    return;
  }
  captureVolumeLevel_ = VolumeLevelForPosition(volumePosition_);
  CaptureHost& host = *this;
  // Creation and graph building are two steps for the same reason as with the file: CurrentGraph()
  // and Writer() go through capture_, which must be set when the host is called back.
  capture_ = std::make_unique<CaptureSource>(host);
  capture_->CreateGraphAnalog();
}

// Besides the first playback, this is the way back to the preview after a file broadcast has
// stopped or failed.
void SourceCore::PlayFile() {
  // A file nobody watches waits for its broadcast instead of being decoded.
  if (previewShown_) mediaFile_->Play1Click();
}

// Brings the current graph in line with volumePosition_ and muted_. A rebuilt graph starts without
// them, so the paths that put a new graph on air call this after running it. With no graph the
// position is still stored and takes effect later.
void SourceCore::ApplyVolume() {
  try {
    WriteSoundLevel(store_, sourceNumber_, volumePosition_);
  } catch (const ConfigStoreError&) {
    // The position still applies to the running graph.
  }
  // A muted source has to stay silent on a new graph too, so SetMuted sends 0 here in place of the
  // level.
  if (muted_) {
    SetMuted(true);
    return;
  }
  Graph* graph = CurrentGraph();
  if (!graph) return;
  const int level = VolumeLevelForPosition(volumePosition_);
  // The level is remembered for the kind of source, and SetMuted(false) sends it again without
  // going back to the position.
  if (mediaFile_) fileVolumeLevel_ = level;
  else captureVolumeLevel_ = level;
  graph->SetVolume(level);
}

void SourceCore::SetVolumePosition(int position) {
  volumePosition_ = position;
  ApplyVolume();
}

void SourceCore::SetMuted(bool muted) {
  muted_ = muted;
  try {
    WriteSoundMute(store_, sourceNumber_, muted);
    if (Graph* graph = CurrentGraph()) graph->SetVolume(muted ? 0 : mediaFile_ ? fileVolumeLevel_ : captureVolumeLevel_);
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - SoundMute error."));
  }
}

// Common end of a failed start. The reason is appended only if the message lacks it: "X" with
// reason "Y" becomes "X Reason: Y.", while a message that already contains "Y" stays as it is. The
// returned copy carries the completed text. Bringing the preview back is left to the caller.
BroadcastFailure SourceCore::Fail(BroadcastFailure failure) {
  // Whatever step failed, the box says why.
  if (!failure.reason.isEmpty() && !failure.message.contains(failure.reason))
    failure.message += QStringLiteral(" Reason: ") + failure.reason + u'.';
  // Nothing shows or counts the broadcast while the user reads why it failed.
  LeaveWriter();
  // Comes after LeaveWriter and before the error box, so state_ is already bsNone and the watchdog
  // is off while the box is open.
  BroadcastEnds(bsNone);
  prompts_.ShowError(failure.message);
  return failure;
}

// Sets state, caption and broadcasting mode for a pause, a stop or a failure. It touches neither
// graph nor writer; the caller deals with those before or after.
void SourceCore::BroadcastEnds(BroadcastState state) {
  // A paused broadcast keeps its players: it stays in broadcasting mode, to
  // be resumed or stopped.
  SetBroadcastingMode(state == bsPaused);
  state_ = state;
  stalled_ = false;
  // A paused or stopped graph delivers no data, which the watchdog would otherwise take for a
  // stall and answer with a rebuild.
  watchdog_.stop();
  SetCaptionSuffix(state == bsPaused ? QStringLiteral(" - Broadcast PAUSED") : QStringLiteral(" - Broadcast OFF"));
  emit shownChanged();
}

// Called once the graph runs, for a new start as well as for the resume of a paused broadcast.
// state_ has to be set first, because ReachesPlayers() is false in other states and the caption
// would then say that there is no network output.
void SourceCore::BroadcastRuns() {
  state_ = bsOn;
  stalled_ = false;
  // The start time stands in for the writer's own times until it has reported some. Invalidating
  // sinceHeal_ lets the first stall be healed without the 15-second wait.
  sinceStart_.start();
  sinceHeal_.invalidate();
  // Lifts the hold that PauseBroadcast put on the writer; after a fresh start there is none to
  // lift.
  if (TASFWriter* writer = Writer()) writer->HoldInput(false);
  ShowRunningCaption();
  if (!ReachesPlayers()) {
    const broadcast_settings& b = settings_.broadcast;
    WriteLog(QStringLiteral("Inf - Media Source %1 is broadcasting: no network output (port %2, client limit %3)%4")
                 .arg(sourceNumber_)
                 .arg(b.BrodcastPort)
                 .arg(b.MaxClients)
                 .arg(b.SaveBrodcast ? QStringLiteral(", saving only.") : QStringLiteral(", nothing is saved.")));
  }
  watchdog_.start();
  emit shownChanged();
}

// The first match wins, so a stall hides the other texts. With port 0, no relay and no RTMP push,
// the caption is " - Saving only" when saving is on and " - No network output" when it is off.
void SourceCore::ShowRunningCaption() {
  if (stalled_) SetCaptionSuffix(QStringLiteral(" - Broadcast stalled"));
  else if (ReachesPlayers()) SetCaptionSuffix(QStringLiteral(" - Broadcast ON"));
  // Not "Broadcast ON": nobody can connect, which the operator must see.
  else if (settings_.broadcast.SaveBrodcast) SetCaptionSuffix(QStringLiteral(" - Saving only"));
  else SetCaptionSuffix(QStringLiteral(" - No network output"));
}

// Direct players need both a port and a client limit other than 0, while an enabled relay or RTMP
// push is enough alone. With client limit 0 and RTMP on, for example, the result is still true.
bool SourceCore::ReachesPlayers() const {
  if (state_ != bsOn && state_ != bsPaused) return false;
  const broadcast_settings& b = settings_.broadcast;
  return (b.BrodcastPort != 0 && b.MaxClients != 0) || settings_.relay.enabled || settings_.rtmp.enabled;
}

// Waits on the calling thread, asking the writer every 10 ms for at most 3000 ms. The graph must
// already be running, since packets come from its data. A failure text is the refusal; a first
// packet, a writer without output or an expired wait all count as started.
std::optional<QString> SourceCore::WriterRefusal() const {
  const TASFWriter* writer = Writer();
  if (!writer) return std::nullopt;
  const QDeadlineTimer deadline(kFirstOutputMs);
  for (;;) {
    const WriterHealth health = writer->Health();
    // Tested before the packet count, so a writer that sent something and then failed is still
    // reported as refusing.
    if (!health.failure.isEmpty()) return health.failure;
    if (!health.hasOutput || health.packets > 0 || deadline.hasExpired()) return std::nullopt;
    QThread::msleep(10);
  }
}

// Serves both a refusal at the start and a failure the watchdog finds later. The preview is
// rebuilt after Fail has taken the writer off the graph and the user has been told.
void SourceCore::EndFailedBroadcast(const QString& reason) {
  WriteLog(QStringLiteral("Err - Failed broadcast start; Error: ") + reason);
  const QString message = mediaFile_ ? kMediaFileFailed : kCaptureFailed;
  Fail({BroadcastFailure::Step::Run, message + QStringLiteral(" Reason: ") + reason + u'.', false, reason});
  if (mediaFile_) PlayFile();
  else if (capture_) capture_->RestartTVPreview();
}

// Disable pauses the graph but leaves state_ at bsOn, so a disabled broadcast is shown as paused.
// That test comes before the stall test: a source that is on, disabled and stalled shows Paused.
BroadcastShown SourceCore::Shown() const {
  if (state_ == bsPaused || (state_ == bsOn && !enabled_)) return BroadcastShown::Paused;
  if (state_ != bsOn) return BroadcastShown::Off;
  return stalled_ ? BroadcastShown::Stalled : BroadcastShown::On;
}

// Asks the writer about its port before Fail takes it off the graph. A port problem gives a
// sentence that goes into the message; the reason is the same sentence without its full stop, so
// Fail finds it there and does not append it again. A null writer leads to the general reason, as
// long as S_OK yields no port sentence.
BroadcastFailure SourceCore::JoinFailure(const QString& message, const TASFWriter* writer, const QString& reason) {
  const MediaResult portResult = writer ? writer->NetworkSinkResult() : hr::S_OK;
  const QString port = PortFailureSentence(portResult, writer ? writer->Port() : 0);
  if (port.isEmpty()) return Fail({BroadcastFailure::Step::Join, message, false, reason});
  // Only a port held by another program may come free; a writer that could
  // not be built or joined stays so.
  return Fail({BroadcastFailure::Step::Join, message + u' ' + port,
               Failed(portResult) && PortFailureMayPass(portResult), port.endsWith(u'.') ? port.chopped(1) : port});
}

// Broadcasting mode is on from the first step of the start; a start that fails turns it off again
// through Fail and BroadcastEnds.
std::optional<BroadcastFailure> SourceCore::StartBroadcast() {
  SetBroadcastingMode(true);
  if (kind_ == SourceKind::MediaFile) return StartMediaFileBroadcast();
  return StartCaptureBroadcast();
}

std::optional<BroadcastFailure> SourceCore::StartMediaFileBroadcast() {
  if (!mediaFile_) {
    return Fail(
        {BroadcastFailure::Step::Settings, kMediaFileFailed, false, QStringLiteral("its media file is not open")});
  }
  TMediaFile_Source& record = mediaFile_->Record();
  // A paused broadcast still has its graph with the writer joined, so running it is enough.
  // Settings are not read again, and changes made during the pause wait for a fresh start.
  if (record.FileGraph && state_ == bsPaused) {
    record.FileGraph->Run();
    BroadcastRuns();
    return std::nullopt;
  }
  // The playback graph has to go before the broadcast graph is built in the same record. From here
  // on a failed start has no preview until PlayFile builds one.
  mediaFile_->ClearMediaFileGraph();
  // A stored value that does not convert fails the start, not the program.
  if (const auto unreadable = LoadSettings()) {
    WriteLog(QStringLiteral("Err - Failed broadcast start; Error: ") + *unreadable);
    const BroadcastFailure failure =
        Fail({BroadcastFailure::Step::Settings, kMediaFileFailed, false,
              QStringLiteral("its broadcast settings cannot be read (%1)").arg(*unreadable)});
    PlayFile();
    return failure;
  }
  // The record gets its own copy, so narrowing the stream type for this file leaves settings_ as
  // stored. If the settings ask for pictures and sound and the file has no sound, this broadcast
  // is video only, and the next file is judged afresh. It must happen before PrepareASFWriter,
  // which is given the narrowed copy.
  record.BroadcastSettings = settings_.broadcast;
  if (const auto unusable = mediaFile_->FitStreamType(record.BroadcastSettings.StreamType)) {
    const QString message = kMediaFileFailed + QStringLiteral(" Reason: ") + *unusable + u'.';
    const BroadcastFailure failure = Fail({BroadcastFailure::Step::Settings, message, false, *unusable});
    PlayFile();
    return failure;
  }
  mediaFile_->CreateGraphMediaFile();
  PrepareASFWriter(record.AsfWriter, record.BroadcastSettings, settings_.relay, settings_.rtmp,
                   settings_.webrtc, settings_.fileNaming.mode, sourceNumber_, &prompts_);
  if (!record.AsfWriter) {
    WriteLog(QStringLiteral("Err - Failed broadcast start."));
    return Fail({BroadcastFailure::Step::Writer, kMediaFileFailed, false, kNoWriter});
  }
  // The join gets the record's graph, tees and writer, along with a callback that drops the
  // renderer, so ConnectASFWriter decides when the preview window goes.
  BroadcastJoin join{*record.FileGraph,     *record.GraphBuilder, record.BroadcastSettings,
                     record.VideoTee,       record.AudioTee,      *record.AsfWriter,
                     record.AsfWriterFilter, [this] { DetachVideoWindow(); }};
  const MediaResult r = ConnectASFWriter(join);
  // Anything other than S_OK ends the start here, even another success code. The Run below is
  // judged by Failed() instead, which lets success codes pass.
  if (r != hr::S_OK) {
    WriteLog(QStringLiteral("Err - Failed broadcast start; Error: ") + ErrorText(r));
    WriteLog(QStringLiteral("Err - ConnectASFWriter Failed."));
    const BroadcastFailure failure =
        JoinFailure(kMediaFileFailed, record.AsfWriter.get(),
                    QStringLiteral("its media file cannot be joined to the writer (%1)").arg(ErrorText(r)));
    PlayFile();
    return failure;
  }
  if (const MediaResult ran = record.FileGraph->Run(); Failed(ran)) {
    WriteLog(QStringLiteral("Err - Failed broadcast start; Error: ") + ErrorText(ran));
    const BroadcastFailure failure = Fail({BroadcastFailure::Step::Run, kMediaFileFailed, false,
                                           QStringLiteral("its graph cannot run (%1)").arg(ErrorText(ran))});
    PlayFile();
    return failure;
  }
  // A running graph does not yet prove that the writer can put anything out. EndFailedBroadcast
  // shows the error and restarts playback itself, so the failure is returned directly; going
  // through Fail again would open a second box.
  if (const std::optional<QString> refusal = WriterRefusal()) {
    EndFailedBroadcast(*refusal);
    return BroadcastFailure{BroadcastFailure::Step::Run, kMediaFileFailed, false, *refusal};
  }
  // The state turns on only now, after the writer's first output or the end of the wait, so the
  // watchdog does not run during the start.
  BroadcastRuns();
  positionTimer_.start();
  ApplyVolume();
  return std::nullopt;
}

// Graph and writer stay joined, and the writer's input is held until BroadcastRuns or Enable
// releases it. bsPaused is what lets the next StartBroadcast resume instead of building anew.
void SourceCore::PauseBroadcast() {
  WriteLog(QStringLiteral("Inf - Broadcast Paused."));
  if (TASFWriter* writer = Writer()) writer->HoldInput(true);
  if (Graph* graph = CurrentGraph()) graph->Pause();
  BroadcastEnds(bsPaused);
}

void SourceCore::StopBroadcast() {
  // No preview takes the graph back: the broadcast halts whole, so that its
  // players get the end of the stream and the port closes.
  if (!previewShown_) return HaltBroadcast();
  WriteLog(QStringLiteral("Inf - Broadcast Stopped."));
  // The state changes before the preview is rebuilt, so calls that come back during the rebuild no
  // longer see a running broadcast.
  BroadcastEnds(bsStopped);
  if (mediaFile_) PlayFile();
  else if (capture_) capture_->RestartTVPreview();
}

// Ends the state and stops the graph without starting a preview. It does not take the writer off:
// HaltBroadcast does that beforehand, and ReinitTVCard comes here when no serving writer could be
// kept.
void SourceCore::StopForHalt() {
  WriteLog(QStringLiteral("Inf - Broadcast Stopped."));
  BroadcastEnds(bsStopped);
  if (Graph* graph = CurrentGraph()) graph->Stop();
}

void SourceCore::HaltBroadcast() {
  // The writer leaves before the graph stops: its players get the end of the
  // stream, the port closes and the saved file is finished.
  LeaveWriter();
  StopForHalt();
}

// Does nothing unless the record holds both a writer and a graph, which is why Fail can call it
// however early a start broke off.
void SourceCore::LeaveWriter() {
  if (mediaFile_) {
    TMediaFile_Source& record = mediaFile_->Record();
    if (record.AsfWriter && record.FileGraph)
      LeaveWriterFromGraph(*record.AsfWriter, *record.FileGraph, record.AsfWriterFilter);
  } else if (capture_) {
    TTVCard_Analog& record = capture_->Record();
    if (record.AsfWriter && record.Graph) LeaveWriterFromGraph(*record.AsfWriter, *record.Graph, record.AsfWriterFilter);
  }
}

// StopBroadcast leaves bsStopped, so the start that follows takes the full path and reads the
// settings again, even if the broadcast was paused before.
void SourceCore::RestartBroadcast() {
  StopBroadcast();
  StartBroadcast();
}

void SourceCore::ReinitTVCard() {
  if (kind_ != SourceKind::CaptureDevice) return;
  // The broadcast goes on: its players see the slate while the device
  // restarts, then the new pictures.
  if (IsBroadcasting() &&
      !prompts_.Confirm(QStringLiteral("Do you want to apply the new capture device settings ?\n"
                                       "Note: Viewers see \"No signal\" while the device restarts.")))
    return;
  WriteLog(QStringLiteral("Inf - ReinitTVCard..."));
  // Without a graph there is no device to restart; the new settings are used when one is built.
  if (!CurrentGraph()) return;
  captureVolumeLevel_ = VolumeLevelForPosition(volumePosition_);
  // A false result means that no serving writer was there to carry over. The capture graph has
  // been rebuilt all the same, so StopForHalt ends the broadcast and stops that graph.
  if ((state_ == bsOn || state_ == bsPaused) && capture_) {
    const bool paused = state_ == bsPaused;
    if (!RebuildCaptureUnderWriter()) StopForHalt();
    // The rebuilt graph runs; a paused broadcast stays paused on it.
    else if (paused) PauseBroadcast();
  } else {
    if (IsBroadcasting()) StopForHalt();
    RebuildCaptureGraph();
  }
  WriteLog(QStringLiteral("Inf - ReinitTVCard done."));
}

// Runs once a second but looks only at a broadcast that is on and enabled, because a paused or
// disabled one is silent on purpose. The order is: writer failure, which ends the broadcast; the
// saved copy, which does not; then silence, which marks a stall and rebuilds the graph.
void SourceCore::WatchBroadcast() {
  if (state_ != bsOn || !enabled_) return;
  const TASFWriter* writer = Writer();
  const WriterHealth health = writer ? writer->Health() : WriterHealth{};
  if (!health.failure.isEmpty()) {
    EndFailedBroadcast(health.failure);
    return;
  }
  // The players are still served; the operator learns the copy has ended.
  if (health.savingStopped != savingStopped_) {
    // Stored before the box opens, so a tick that arrives while it is open finds no difference and
    // does not raise another. An empty text clears it, and a later failure to save is reported
    // again.
    savingStopped_ = health.savingStopped;
    if (!savingStopped_.isEmpty()) prompts_.ShowError(QStringLiteral("Saving stopped: ") + savingStopped_);
  }
  const bool deviceLost = capture_ && capture_->DeviceLost();
  // A negative time means that the writer has seen no data or packet yet, and the time since the
  // start is used instead. With -1 reported and 3200 ms since the start, the 3000 ms limit is
  // passed and the broadcast counts as stalled.
  const qint64 started = sinceStart_.isValid() ? sinceStart_.elapsed() : 0;
  const qint64 sinceData = health.msSinceSourceData >= 0 ? health.msSinceSourceData : started;
  const qint64 sincePacket = health.msSincePacket >= 0 ? health.msSincePacket : started;
  // Missing packets count only for a writer that has an output; one without would otherwise look
  // stalled forever. A lost device or a writer that is not open counts as silent at once, whatever
  // the times say.
  const bool silent = deviceLost || !health.open || sinceData > kStallMs || (health.hasOutput && sincePacket > kStallMs);
  // Called on a change alone, so log, caption and signal come once per stall and not once per
  // second.
  if (silent != stalled_) SetStalled(silent);
  // A device that is away is waited for; its return rebuilds the graph.
  if (stalled_ && !deviceLost && (!sinceHeal_.isValid() || sinceHeal_.elapsed() >= kHealAgainMs)) Heal();
}

void SourceCore::SetStalled(bool stalled) {
  stalled_ = stalled;
  const QString source = QStringLiteral("Media Source %1").arg(sourceNumber_);
  if (stalled) {
    WriteLog(QStringLiteral("Err - ") + source + QStringLiteral(": broadcast stalled"));
    // While the device is away the caption set by CaptureDeviceLost stays, as it names the cause.
    if (!(capture_ && capture_->DeviceLost())) SetCaptionSuffix(QStringLiteral(" - Broadcast stalled"));
  } else {
    WriteLog(QStringLiteral("Inf - ") + source + QStringLiteral(": broadcast resumed."));
    // Forgets the last rebuild, so a new stall is healed on the tick that finds it instead of
    // waiting out the rest of 15 seconds.
    sinceHeal_.invalidate();
    ShowRunningCaption();
  }
  emit shownChanged();
}

void SourceCore::Heal() {
  // Started before the rebuild, so an attempt that fails also waits 15 seconds before the next
  // one.
  sinceHeal_.start();
  WriteLog(QStringLiteral("Inf - Media Source %1: rebuilding its graph.").arg(sourceNumber_));
  if (mediaFile_) {
    // Taken as a copy, because the record's graph is cleared before RejoinMediaFile puts these
    // settings back.
    const broadcast_settings settings = mediaFile_->Record().BroadcastSettings;
    std::unique_ptr<TASFWriter> kept = KeepWriter();
    if (!kept) return;
    mediaFile_->ClearMediaFileGraph();
    RejoinMediaFile(std::move(kept), settings);
  } else if (capture_) {
    captureVolumeLevel_ = VolumeLevelForPosition(volumePosition_);
    RebuildCaptureUnderWriter();
  }
}

// Moves a serving writer out of its record and hands ownership to the caller, who has to put it
// into a record again; dropping the pointer would destroy the writer. A null result means there
// was none or it was not serving, and then graph and record are unchanged.
std::unique_ptr<TASFWriter> SourceCore::KeepWriter() {
  std::unique_ptr<TASFWriter>* writer = nullptr;
  FilterPtr* filter = nullptr;
  if (mediaFile_) {
    writer = &mediaFile_->Record().AsfWriter;
    filter = &mediaFile_->Record().AsfWriterFilter;
  } else if (capture_) {
    writer = &capture_->Record().AsfWriter;
    filter = &capture_->Record().AsfWriterFilter;
  }
  if (!writer || !*writer || !(*writer)->Serving()) return nullptr;
  // The graph is stopped before the writer's filter is taken off it. A writer left waiting by a
  // failed rejoin is in no graph and is simply moved.
  if (Graph* graph = CurrentGraph(); graph && (*writer)->InGraph()) {
    graph->Stop();
    KeepWriterOffGraph(**writer, *graph, *filter);
  }
  return std::move(*writer);
}

// Builds a new file graph and joins the kept writer to it. If that fails, the writer remains in
// the record, where the watchdog still finds it and Heal can try again as long as it serves.
void SourceCore::RejoinMediaFile(std::unique_ptr<TASFWriter> writer, const broadcast_settings& settings) {
  TMediaFile_Source& record = mediaFile_->Record();
  record.BroadcastSettings = settings;
  mediaFile_->CreateGraphMediaFile();
  // Until a graph takes it, the writer waits here, serving the slate.
  record.AsfWriter = std::move(writer);
  if (!record.FileGraph || !record.GraphBuilder) return;
  BroadcastJoin join{*record.FileGraph,      *record.GraphBuilder, record.BroadcastSettings,
                     record.VideoTee,        record.AudioTee,      *record.AsfWriter,
                     record.AsfWriterFilter, [this] { DetachVideoWindow(); }};
  if (ConnectASFWriter(join) != hr::S_OK || Failed(record.FileGraph->Run())) {
    WriteLog(QStringLiteral("Err - ConnectASFWriter Failed."));
    return;
  }
  // Clearing the old graph stopped the position timer and emptied the caption, so both are set
  // again here. After a stall the caption goes on saying so until the watchdog sees data.
  positionTimer_.start();
  ApplyVolume();
  ShowRunningCaption();
}

// Clears first, which also drops the renderer and the caption, then builds from the current device
// settings. Whoever keeps a broadcast going has to show its caption again.
void SourceCore::RebuildCaptureGraph() {
  ClearTVCardGraph();
  CaptureHost& host = *this;
  if (!capture_) capture_ = std::make_unique<CaptureSource>(host);
  // A device chosen since, or one plugged in since, is found.
  capture_->CreateGraphAnalog();
}

void SourceCore::Disable() {
  // Set before the signals, so that Caption() and Shown() give the disabled texts. state_ is left
  // alone, and Enable reads it to know whether a broadcast goes on.
  enabled_ = false;
  emit captionChanged(Caption());
  emit shownChanged();
  Graph* graph = CurrentGraph();
  if (!graph) return;
  // A broadcast left on goes on after Enable: pausing keeps its writer, its
  // players and its saved file as they are, where stopping would restart the
  // stream and the file.
  if (state_ == bsOn || state_ == bsPaused) {
    if (TASFWriter* writer = Writer()) writer->HoldInput(true);
    graph->Pause();
  } else {
    graph->Stop();
  }
}

void SourceCore::Enable() {
  enabled_ = true;
  if (Graph* graph = CurrentGraph()) graph->Run();
  if (state_ == bsOn) {
    if (TASFWriter* writer = Writer()) writer->HoldInput(false);
    // Restarts the fallback clock, so that the time spent disabled is not taken for silence when
    // the writer has no times of its own yet.
    sinceStart_.start();
  }
  emit captionChanged(Caption());
  emit shownChanged();
}

// During a broadcast the file's graph is the broadcast's: playing would
// replace it and stopping would stall it, so neither is done.
void SourceCore::Play() {
  if (mediaFile_ && !IsBroadcasting()) mediaFile_->Play1Click();
}

void SourceCore::StopPlayback() {
  if (mediaFile_ && !IsBroadcasting()) mediaFile_->Stopplayback1Click();
}

// Checks the file before touching the current one. On air or paused, the change has to keep the
// writer and goes to ChangeFileOnAir; otherwise the file source switches by itself.
void SourceCore::ChangeFile(const QString& path) {
  if (!mediaFile_) return;
  // The file playing now stays when the new one cannot be used.
  if (const std::optional<QString> problem = MediaFileSource::FileProblem(path)) {
    WriteLog(QStringLiteral("Err - Media file refused: ") + path + QStringLiteral("; Error: ") + *problem);
    prompts_.ShowError(QStringLiteral("The file %1 cannot be used as a media source.\n%2")
                           .arg(QDir::toNativeSeparators(path), *problem));
    return;
  }
  if (state_ == bsOn || state_ == bsPaused) return ChangeFileOnAir(path);
  try {
    mediaFile_->ChangeFile(path);
    settings_.mediaFile = path;
  } catch (const ConfigStoreError& e) {
    // The file plays; only remembering it for the next start failed.
    WriteLog(QStringLiteral("Err - Settings write failed: ") + QString::fromUtf8(e.what()));
    prompts_.ShowError(QStringLiteral("The new media file could not be stored in the settings:\n%1")
                           .arg(QString::fromUtf8(e.what())));
  }
}

// Both refusals come before anything is taken apart, so a refused file leaves the broadcast as it
// was. After them the writer is lifted out, the graph cleared, the name changed and the writer
// joined to the new graph, in that order.
void SourceCore::ChangeFileOnAir(const QString& path) {
  TMediaFile_Source& record = mediaFile_->Record();
  const auto refuse = [&](const QString& reason) {
    WriteLog(QStringLiteral("Err - Media file refused: ") + path + QStringLiteral("; Error: ") + reason);
    prompts_.ShowError(QStringLiteral("The file %1 cannot go on air in this broadcast:\n%2.")
                           .arg(QDir::toNativeSeparators(path), reason));
  };
  // KeepWriter hands over serving writers alone; without this check it would return null and the
  // broadcast would lose its writer to the change.
  if (!record.AsfWriter || !record.AsfWriter->Serving())
    return refuse(QStringLiteral("the broadcast has not begun serving yet"));
  // The writer's streams are those it started with.
  WMProfile profile;
  record.AsfWriter->GetCurrentProfile(profile);
  const auto carries = [&](WMStreamType type) {
    return std::any_of(profile.streams.begin(), profile.streams.end(), [&](const auto& s) { return s.type == type; });
  };
  // A copy, so that fitting the stream type to a file that is then refused does not alter the
  // running broadcast's settings.
  broadcast_settings settings = record.BroadcastSettings;
  if (const auto unfit =
          MediaFileSource::OnAirStreamType(path, carries(WMStreamType::Video), carries(WMStreamType::Audio),
                                           settings.StreamType))
    return refuse(*unfit);
  WriteLog(QStringLiteral("Inf - Media Source %1: on air now: ").arg(sourceNumber_) + path);
  // Remembered because clearing the graph empties the suffix and RejoinMediaFile may write that of
  // a running broadcast.
  const QString caption = captionSuffix_;
  std::unique_ptr<TASFWriter> kept = KeepWriter();
  mediaFile_->ClearMediaFileGraph();
  // A store error is held back until the new file is on air; a box opened here would leave the
  // players waiting until it is closed.
  std::optional<QString> unstored;
  try {
    mediaFile_->UseFile(path);
  } catch (const ConfigStoreError& e) {
    unstored = QString::fromUtf8(e.what());
  }
  settings_.mediaFile = path;
  RejoinMediaFile(std::move(kept), settings);
  // A paused broadcast stays paused on the new file.
  if (Graph* graph = CurrentGraph(); graph && (state_ == bsPaused || !enabled_)) {
    // RejoinMediaFile has just run the new graph, so it is paused again and the earlier caption
    // restored.
    graph->Pause();
    SetCaptionSuffix(caption);
  }
  if (unstored) {
    WriteLog(QStringLiteral("Err - Settings write failed: ") + *unstored);
    prompts_.ShowError(QStringLiteral("The new media file could not be stored in the settings:\n%1").arg(*unstored));
  }
}

void SourceCore::SeekTo(int seekBarPosition) {
  if (mediaFile_) mediaFile_->SeekTo(seekBarPosition);
}

// Tells "nobody can be counted", which is 0 without a log entry, from "counting fails", which is 0
// and logged.
int SourceCore::ConnectionCount() {
  TASFWriter* writer = Writer();
  const broadcast_settings& b = settings_.broadcast;
  // No players to count: no broadcast (a capture source keeps its writer
  // after one), or one without network output (port or client limit 0).
  if (!writer || (state_ != bsOn && state_ != bsPaused) || b.BrodcastPort == 0 || b.MaxClients == 0) {
    countFailing_ = false;
    return 0;
  }
  const bool failing = !writer->HasNetworkSink();
  // Logs when counting starts to fail and when it works again, not on each call in between.
  if (failing != countFailing_) {
    countFailing_ = failing;
    WriteLog(failing ? QStringLiteral("Err - GetConnectionCount failed.")
                     : QStringLiteral("Inf - Media Source %1: connected clients are counted again.").arg(sourceNumber_));
  }
  return failing ? 0 : GetConnectionCount(writer);
}

// Empty when there is no writer or the writer has no relay status; the relay timer compares these
// texts to notice changes.
QString SourceCore::RelayStateText() const {
  const TASFWriter* writer = Writer();
  const auto status = writer ? writer->GetRelayStatus() : std::nullopt;
  return status ? RelayStatusText(*status) : QString();
}

QString SourceCore::RtmpStateText() const {
  const TASFWriter* writer = Writer();
  const auto status = writer ? writer->GetRtmpStatus() : std::nullopt;
  return status ? RtmpStatusText(*status) : QString();
}

// Null until a writer is prepared, and also while KeepWriter's caller holds it between two graphs,
// so callers check the result.
TASFWriter* SourceCore::Writer() const {
  if (mediaFile_) return mediaFile_->Record().AsfWriter.get();
  return capture_ ? capture_->Record().AsfWriter.get() : nullptr;
}

std::vector<wm::StreamClientInfo> SourceCore::Clients() const {
  const TASFWriter* writer = Writer();
  return writer ? writer->Clients() : std::vector<wm::StreamClientInfo>{};
}

bool SourceCore::DisconnectViewer(const std::string& address) {
  TASFWriter* writer = Writer();
  return writer && writer->DisconnectClient(address);
}

WriterHealth SourceCore::Health() const {
  const TASFWriter* writer = Writer();
  return writer ? writer->Health() : WriterHealth{};
}

QString SourceCore::StreamUrl() const {
  const TASFWriter* writer = Writer();
  // A capture source can keep its writer after a broadcast, so the state is checked too; otherwise
  // an address would be offered that is no longer on air.
  if (!writer || !writer->HasNetworkSink() || (state_ != bsOn && state_ != bsPaused)) return {};
  return StreamAddress(writer->Port());
}

void SourceCore::ClearMediaFileGraph() {
  if (mediaFile_) {
    mediaFile_->ClearMediaFileGraph();
    return;
  }
  WriteLog(QStringLiteral("Inf - Clear MediaFileGraph..."));
  WriteLog(QStringLiteral("Inf - Done."));
}

void SourceCore::ClearTVCardGraph() {
  if (capture_) {
    capture_->ClearTVCardGraph();
  } else {
    WriteLog(QStringLiteral("Inf - Clear TVCardGraph..."));
    WriteLog(QStringLiteral("Inf - Done."));
  }
  // The renderer goes after the graph that draws into it.
  DetachVideoWindow();
  SetCaptionSuffix(QString());
}

void SourceCore::ShowPlaybackItems(bool playing) { emit playbackChanged(playing); }

void SourceCore::SetPositionTimerEnabled(bool enabled) {
  if (enabled) positionTimer_.start();
  else positionTimer_.stop();
}

void SourceCore::ShowPosition(int seekBarPosition, const QString& hint) { emit positionChanged(seekBarPosition, hint); }

// Also reached when the graph is cleared in the middle of a broadcast, for a rebuild or a new
// file. What is reset here, RejoinMediaFile then sets up again.
void SourceCore::MediaFileGraphCleared() {
  SetCaptionSuffix(QString());
  fileVolumeLevel_ = VolumeLevelForPosition(volumePosition_);
  positionTimer_.stop();
  emit positionReset();
}

void SourceCore::MediaFileComplete() {
  // A broadcast ends with its file: the saved copy is finished, the clients
  // are told the stream ended, and the source plays the file again. Plain
  // playback starts over.
  if (state_ == bsOn) {
    // A file deleted while it broadcast cannot start over.
    const bool missing = mediaFile_ && mediaFile_->FileMissing();
    StopBroadcast();
    if (missing) {
      const QString& file = mediaFile_->Record().MediaFileName;
      WriteLog(QStringLiteral("Err - The broadcast ended: the media file is missing: ") + file);
      // Set after StopBroadcast, whose own caption would otherwise replace it.
      SetCaptionSuffix(QStringLiteral(" - File missing"));
      prompts_.ShowError(
          QStringLiteral("The broadcast has ended: the media file %1 is missing.").arg(QDir::toNativeSeparators(file)));
    }
  } else if (mediaFile_) {
    mediaFile_->Rewind();
  }
}

}  // namespace vantora
