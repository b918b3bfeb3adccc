#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

#include "capture/CaptureHost.h"
#include "platform/wm/StreamClientInfo.h"
#include "settings/SourceKind.h"
#include "settings/SourceSettings.h"
#include "source/BroadcastFailure.h"
#include "source/MediaFileSource.h"

namespace vantora {

class CaptureSource;
class ConfigStore;
class TASFWriter;
class Graph;
class UserPrompts;
class VideoRenderer;
struct WriterHealth;

enum BroadcastState : quint8 { bsNone = 0, bsStopped = 1, bsPaused = 2, bsOn = 3 };

// What a source's broadcast really does: its state, and whether data from
// the source reaches its players.
enum class BroadcastShown { Off, On, Paused, Stalled };

// One media source without any widget: its graphs (capture or media file),
// its writer, its broadcast state, volume and caption. A frame shows it and
// forwards clicks; the headless mode drives it directly.
class SourceCore final : public QObject, private MediaFileView, private CaptureHost {
  Q_OBJECT

 public:
  SourceCore(ConfigStore& store, UserPrompts& prompts, int sourceNumber, SourceKind kind);
  ~SourceCore() override;

  int SourceNumber() const override { return sourceNumber_; }
  SourceKind Kind() const { return kind_; }
  ConfigStore& Store() { return store_; }
  // The source's settings as loaded at Init and again at every broadcast
  // start: what the running broadcast serves with.
  const SourceSettings& Settings() const { return settings_; }

  // Reads the source's settings and starts its preview or playback.
  void Init();
  // Nobody watches a source without a frame (the headless mode): its
  // broadcasts then run without preview, as with DisablePreview on, and a
  // file is not played outside its broadcast, so no picture is converted
  // and no sound played for nobody. Set before Init.
  void SetPreviewShown(bool shown) { previewShown_ = shown; }

  // Starts the broadcast, or resumes a paused one; on failure the user has
  // been told and the source is back in its plain preview or playback.
  std::optional<BroadcastFailure> StartBroadcast();
  void PauseBroadcast();
  // Ends the broadcast and goes back to the preview; a source nobody
  // watches halts instead.
  void StopBroadcast();
  // Stops the broadcast and the graph without rebuilding a preview.
  void HaltBroadcast();
  // Stop, then start with the settings as stored now.
  void RestartBroadcast();
  // Rebuilds the capture graph after its device settings changed; asks
  // first while broadcasting.
  void ReinitTVCard();

  // Disabling stops the source's graph; enabling runs it again.
  void Disable();
  void Enable();

  // Volume position 0 (loudest) .. 150 (silent), stored with the source.
  void SetVolumePosition(int position);
  int VolumePosition() const { return volumePosition_; }
  void SetMuted(bool muted);
  bool Muted() const { return muted_; }

  // Media files.
  void Play();
  void StopPlayback();
  void ChangeFile(const QString& path);
  void SeekTo(int seekBarPosition);

  // The players connected now. A broadcast without network output has none
  // and is no fault; a network output that should be there and is not is
  // logged once, when that begins.
  int ConnectionCount();
  // The broadcast serves players: on or paused, on a port with a client
  // limit, or pushed to a relay or RTMP server.
  bool ReachesPlayers() const;
  // The relay to an Icecast server in words ("relay live", "relay
  // reconnecting (attempt 2)"); empty while no relay runs.
  QString RelayStateText() const;
  // The push to an RTMP server in words ("RTMP live", "RTMP reconnecting
  // (attempt 2)"); empty while no push is set.
  QString RtmpStateText() const;
  // The players receiving this source's stream now.
  std::vector<wm::StreamClientInfo> Clients() const;
  // Ends one player's connection ("host:port", as Clients names it); false
  // when no player is listed there.
  bool DisconnectViewer(const std::string& address);
  // What the writer delivers now; all zero while no writer exists.
  WriterHealth Health() const;
  // Where players find the stream while it is served ("http://host:port/"),
  // else empty.
  QString StreamUrl() const;
  // Tears the source's graph down; the frame calls this before it goes.
  void ClearTVCardGraph();
  void ClearMediaFileGraph();

  BroadcastState State() const { return state_; }
  BroadcastShown Shown() const;
  // Counted among the broadcasting sources: on, its data really flows, and
  // players can receive it.
  bool Broadcasting() const { return Shown() == BroadcastShown::On && ReachesPlayers(); }
  // The broadcast buttons are in broadcasting mode: on, starting or paused
  // (a paused broadcast keeps its players and is resumed or stopped there).
  bool BroadcastingMode() const { return broadcastingMode_; }
  bool IsBroadcasting() const { return broadcastingMode_ && state_ != bsNone; }
  QString Caption() const;
  // What the frame names the source by: a capture device's name as stored,
  // empty for a media file.
  QString SourceName() const;
  // The renderer of the video window, while a graph shows video.
  std::shared_ptr<VideoRenderer> Renderer() const { return renderer_; }
  Graph* CurrentGraph() const;
  MediaFileSource* FileSource() const { return mediaFile_.get(); }
  CaptureSource* Capture() const { return capture_.get(); }

 signals:
  void captionChanged(const QString& caption);
  void broadcastingModeChanged(bool broadcasting);
  // Playing: "Stop playback" is offered; otherwise "Play media file".
  void playbackChanged(bool playing);
  void positionChanged(int seekBarPosition, const QString& hint);
  void rendererChanged();
  // A media file's graph is gone: the seek bar goes back to 0.
  void positionReset();
  // The relay's state in words changed (empty: no relay runs).
  void relayStateChanged(const QString& text);
  // The RTMP push's state in words changed (empty: no push is set).
  void rtmpStateChanged(const QString& text);
  // The broadcast stalled, resumed, paused or ended.
  void shownChanged();
  // The settings naming the source were read (again).
  void sourceNameChanged();

 private:
  // Shared by both kinds of source.
  void SetCaptionSuffix(const QString& suffix) override;
  std::shared_ptr<VideoRenderer> AttachVideoWindow() override;
  void DetachVideoWindow() override;
  void ApplyVolume() override;
  void SetBroadcastingMode(bool broadcasting);
  void PlayFile();
  void StopForHalt();
  void LeaveWriter();
  BroadcastFailure Fail(BroadcastFailure failure);
  TASFWriter* Writer() const;
  // A failed join, with the port's own reason when the writer could not open
  // it, else with `reason`.
  BroadcastFailure JoinFailure(const QString& message, const TASFWriter* writer, const QString& reason);

  // MediaFileView
  void ShowPlaybackItems(bool playing) override;
  void SetPositionTimerEnabled(bool enabled) override;
  void ShowPosition(int seekBarPosition, const QString& hint) override;
  void MediaFileGraphCleared() override;
  void MediaFileComplete() override;

  // CaptureHost
  const CaptureDeviceSettings& DeviceSettings() const override { return settings_.device; }
  void ReloadDeviceSettings() override;
  void CorrectDeviceSettings(DeviceCorrection correction) override;
  void ShowMessage(const QString& text) override;
  void CaptureDeviceLost(const QString& deviceName) override;
  void CaptureDeviceReturned(const QString& deviceName) override;

  std::optional<BroadcastFailure> StartMediaFileBroadcast();
  std::optional<BroadcastFailure> StartCaptureBroadcast();
  void RebuildCaptureGraph();
  // Shared by every successful start and resume, and by every way a
  // broadcast ends (stop, pause, failure).
  void BroadcastRuns();
  void BroadcastEnds(BroadcastState state);
  // " - Broadcast ON", or what a broadcast that reaches no player does, or
  // " - Broadcast stalled".
  void ShowRunningCaption();
  // The writer opens its encoders on the first data: why it refused them,
  // when it did within a moment of the start.
  std::optional<QString> WriterRefusal() const;
  // A broadcast whose writer failed while it ran ends as a failed start.
  void EndFailedBroadcast(const QString& reason);

  // The watchdog: a broadcast that is on but delivers nothing is shown as
  // stalled and its graph rebuilt under the same writer.
  void WatchBroadcast();
  void SetStalled(bool stalled);
  void Heal();
  // Rebuilding a graph while the writer serves on: the writer leaves the
  // graph (a slate stands in) and joins the new one.
  std::unique_ptr<TASFWriter> KeepWriter();
  void RejoinMediaFile(std::unique_ptr<TASFWriter> writer, const broadcast_settings& settings);
  // Puts another file on air under the running writer, as at a loop point:
  // the players and the saved copy go on; a file that cannot go on air is
  // refused with the reason and the old one goes on.
  void ChangeFileOnAir(const QString& path);
  void RejoinCapture(std::unique_ptr<TASFWriter> writer, const broadcast_settings& settings);
  // Rebuilds the capture graph with the serving writer kept and joined to
  // it again; false (the graph rebuilt plain) when no writer was serving.
  bool RebuildCaptureUnderWriter();
  // The result of joining the writer to the capture graph.
  MediaResult CaptureBroadcastBranch();
  // Reads the source's settings again; the reason when a stored value does
  // not convert (the parts before it are read).
  std::optional<QString> LoadSettings();

  ConfigStore& store_;
  UserPrompts& prompts_;
  const int sourceNumber_;
  const SourceKind kind_;
  SourceSettings settings_;
  std::unique_ptr<MediaFileSource> mediaFile_;
  std::unique_ptr<CaptureSource> capture_;
  std::shared_ptr<VideoRenderer> renderer_;
  QTimer positionTimer_;
  QTimer relayTimer_;
  QTimer watchdog_;
  QElapsedTimer sinceStart_;  // since the broadcast last started or resumed
  QElapsedTimer sinceHeal_;   // since the last rebuild; invalid when none is due
  bool stalled_ = false;
  bool countFailing_ = false;  // the last client count failed; logged once
  QString savingStopped_;     // the saving stop the operator was told of
  QString relayText_;
  QString rtmpText_;
  BroadcastState state_ = bsNone;
  bool broadcastingMode_ = false;
  bool muted_ = false;
  bool enabled_ = true;
  bool previewShown_ = true;
  bool resumeAfterDeviceReturn_ = false;
  int volumePosition_ = 70;
  int fileVolumeLevel_ = 10000;
  int captureVolumeLevel_ = 10000;
  QString captionSuffix_;
};

}  // namespace vantora
