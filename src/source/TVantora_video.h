#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "config/ConfigStore.h"
#include "source/MediaFileSource.h"
#include "source/MediaSourceFrame.h"

class QAction;
class QLabel;
class QMenu;
class QSlider;
class QTimer;
class QToolButton;

namespace vantora {

class UserPrompts;
class VideoWindow;

enum BroadcastState : quint8 { bsNone = 0, bsStopped = 1, bsPaused = 2, bsOn = 3 };

// What a frame opens but does not make itself.
struct FrameServices {
  UserPrompts* prompts = nullptr;
  // The broadcast settings dialog for source N, shown modally; true when the
  // user saved.
  std::function<bool(QWidget* parent, int sourceNumber, const QString& keyPrefix)> runBroadcastSettings;
  // The media-file chooser; the chosen path or nothing.
  std::function<std::optional<QString>(QWidget* parent)> chooseMediaFile;
};

// The frame of one media source: preview, settings buttons, volume, the
// source's graphs and writer, and its broadcast state.
class TVantora_video final : public MediaSourceFrame, private MediaFileView {
  Q_OBJECT

 public:
  TVantora_video(std::unique_ptr<ConfigStore> store, FrameServices services, QWidget* parent = nullptr);
  ~TVantora_video() override;

  void InitMediaSource() override;
  void HaltBroadcast() override;
  int SourceConnectionCount() override;
  void ClearTVCardGraph() override;
  void ClearMediaFileGraph() override;
  bool StopBroadcastButtonShown() const override;
  void StartBroadcast() override { start_brodClick(); }
  bool IsBroadcasting() const override;

  BroadcastState State() const { return broadcastState_; }
  QString Caption() const;
  bool Muted() const { return muted_; }
  int FileVolumeLevel() const { return fileVolumeLevel_; }
  MediaFileSource* FileSource() { return mediaFile_.get(); }
  VideoWindow& Video() { return *VideoWindow1; }

  // Handlers of the frame's controls.
  void start_brodClick();
  void Pausebroadcast1Click();
  void Stopbroadcast1Click();
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn4Click();
  void TrackBar2Change();
  void SetVolumePosition(int position);
  void UnMuteButClick();
  void MuteButClick();
  void StopMediasource1Click();
  void Startmediasource1Click();
  void reconfiguremediasourceClick();
  void Changesourcefile1Click();
  void ToggleFullScreen();
  void SendCommand(const QString& command);

  // The controls tests and the main window look at.
  QToolButton* StartButton() const { return start_brod; }
  QToolButton* StopButton() const { return stop_brod; }
  QWidget* VolumePanel() const { return Panel3; }
  QSlider* SeekBar() const { return TrackBar1; }

 private:
  void BuildControls();
  void BuildMenus();
  void SetCaptionSuffix(const QString& suffix) override;
  void ShowPlaybackItems(bool playing) override;
  std::shared_ptr<VideoRenderer> AttachVideoWindow() override;
  void DetachVideoWindow() override;
  void ApplyVolume() override;
  void SetPositionTimerEnabled(bool enabled) override;
  void ShowPosition(int seekBarPosition, const QString& hint) override;
  void MediaFileGraphCleared() override;
  void MediaFileComplete() override;
  void SetBroadcastingButtons(bool broadcasting);
  void SetSoundMute(bool muted);
  void SetControlsEnabled(bool enabled);
  void RestoreFullScreenOnTop();
  bool StartMediaFileBroadcast();
  Graph* CurrentGraph() const;

  std::unique_ptr<ConfigStore> inifile;
  FrameServices services_;
  std::unique_ptr<MediaFileSource> mediaFile_;
  bool muted_ = false;
  BroadcastState broadcastState_ = bsNone;
  int fileVolumeLevel_ = 10000;
  bool positionUpdating_ = false;
  QString captionSuffix_;

  QWidget* Panel2 = nullptr;
  QLabel* Label3 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  VideoWindow* VideoWindow1 = nullptr;
  QLabel* Label1 = nullptr;
  QSlider* TrackBar1 = nullptr;
  QToolButton* BitBtn2 = nullptr;
  QToolButton* BitBtn3 = nullptr;
  QToolButton* BitBtn1 = nullptr;
  QToolButton* start_brod = nullptr;
  QToolButton* stop_brod = nullptr;
  QToolButton* BitBtn4 = nullptr;
  QWidget* Panel3 = nullptr;
  QSlider* TrackBar2 = nullptr;
  QToolButton* UnMuteBut = nullptr;
  QToolButton* MuteBut = nullptr;
  QTimer* Timer1 = nullptr;
  QTimer* Timer_panel = nullptr;

  QMenu* PopupMenu1 = nullptr;
  QMenu* PopupMenu2 = nullptr;
  QMenu* PopupMenu3 = nullptr;
  QMenu* PopupMenu4 = nullptr;
  QAction* startItem_ = nullptr;
  QAction* stopItem_ = nullptr;
  QAction* captureSettingsItem_ = nullptr;
  QMenu* mediaSourceMenu_ = nullptr;
  QAction* playItems_[2] = {};
  QAction* stopPlaybackItems_[2] = {};
  QAction* disableItem_ = nullptr;
  QAction* enableItem_ = nullptr;
};

}  // namespace vantora
