#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "capture/CaptureRecordCopy.h"
#include "source/MediaSourceFrame.h"
#include "source/SourceCore.h"

class QAction;
class QLabel;
class QMenu;
class QSlider;
class QTimer;
class QToolButton;

namespace vantora {

class ConfigStore;
class UserPrompts;
class VideoWindow;

// What a frame opens but does not make itself.
struct FrameServices {
  UserPrompts* prompts = nullptr;
  // The broadcast settings dialog for source N, shown modally; true when the
  // user saved.
  std::function<bool(QWidget* parent, ConfigStore& store, int sourceNumber)> runBroadcastSettings;
  // The capture device settings dialog for source N over the live device
  // (a copy of the capture record), shown modally. The volume position goes
  // in and comes back; true when the user changed a device choice that
  // needs the capture graph re-created.
  std::function<bool(QWidget* parent, ConfigStore& store, int sourceNumber, const CaptureRecordCopy& record,
                     int& volumePosition)>
      runCaptureSettings;
  // The media-file chooser; the chosen path or nothing.
  std::function<std::optional<QString>(QWidget* parent)> chooseMediaFile;
};

// The frame of one media source: preview, settings buttons, volume and
// captions over the source's core, which owns the graphs, the writer and the
// broadcast state.
class TVantora_video final : public MediaSourceFrame {
  Q_OBJECT

 public:
  // Shows `core`, which must outlive the frame; set it up before the core
  // starts (SourceCore::Init), then call SourceStarted.
  TVantora_video(ConfigStore& store, FrameServices services, SourceCore& core, QWidget* parent = nullptr);
  ~TVantora_video() override;

  void SourceStarted() override;
  void StartBroadcast() override { start_brodClick(); }
  bool IsBroadcasting() const override { return core_.IsBroadcasting(); }

  BroadcastState State() const { return core_.State(); }
  QString Caption() const;
  bool Muted() const { return core_.Muted(); }
  SourceCore* Core() const { return &core_; }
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

  // The controls tests and the main window look at.
  QToolButton* StartButton() const { return start_brod; }
  QToolButton* StopButton() const { return stop_brod; }
  QWidget* VolumePanel() const { return Panel3; }
  QSlider* SeekBar() const { return TrackBar1; }
  QAction* CopyStreamAddressItem() const { return copyAddressItem_; }
  QString SourceLabel() const;
  // "Pause broadcast" (or "Resume broadcast") and "Stop broadcast", under
  // the Pause/Stop button.
  QMenu* PauseStopMenu() const { return PopupMenu4; }
  // The video's menu: "Broadcast" with "Start" and "Stop", "Media Source"
  // with the media-file commands.
  QMenu* VideoMenu() const { return PopupMenu1; }

 private:
  void BuildControls();
  void BuildMenus();
  void ShowKind();
  void ConnectCore();
  void ShowPlaybackItems(bool playing);
  void ShowPosition(int seekBarPosition, const QString& hint);
  // The broadcast buttons and items for the core's state: idle,
  // broadcasting, or paused (resume or stop).
  void ShowBroadcastButtons();
  void ShowSourceName();
  void SetControlsEnabled(bool enabled);
  void RestartPanelTimer();
  // The speaker button shows whether the source is muted.
  void ShowMuted(bool muted);
  void RestoreFullScreenOnTop();
  // The stream address as the frame's hint and in "Copy stream address".
  void ShowStreamAddress();

  ConfigStore& inifile;
  FrameServices services_;
  SourceCore& core_;
  bool positionUpdating_ = false;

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
  QTimer* Timer_panel = nullptr;

  QMenu* PopupMenu1 = nullptr;
  QMenu* PopupMenu2 = nullptr;
  QMenu* PopupMenu3 = nullptr;
  QMenu* PopupMenu4 = nullptr;
  QAction* startItem_ = nullptr;
  QAction* stopItem_ = nullptr;
  QAction* pauseItem_ = nullptr;
  QAction* captureSettingsItem_ = nullptr;
  QAction* copyAddressItem_ = nullptr;
  QMenu* mediaSourceMenu_ = nullptr;
  QAction* playItems_[2] = {};
  QAction* stopPlaybackItems_[2] = {};
  QAction* disableItem_ = nullptr;
  QAction* enableItem_ = nullptr;
};

}  // namespace vantora
