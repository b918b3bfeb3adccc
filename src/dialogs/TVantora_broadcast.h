#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>
#include <memory>

#include "broadcast/BroadcastSettings.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace vantora {

class ConfigStore;
class UserPrompts;

// A source's settings dialog. In broadcast mode it edits the encoder and
// broadcast values of the source's "\BroadcastSettings" folder on the
// "Stream Settings" and "Advanced Settings" tabs; the capture-device mode
// uses the other three tabs. The opener sets the source and the mode, shows
// the dialog modally and reads Saved() afterwards.
class TVantora_broadcast : public QDialog {
  Q_OBJECT

 public:
  enum class Mode { BroadcastSettings, CaptureDeviceSettings };
  using UrlOpener = std::function<bool(const QUrl&)>;

  // The prompts answer the folder chooser; the opener shows the help page
  // (the desktop's browser when none is given).
  TVantora_broadcast(QWidget* parent, ConfigStore& store, UserPrompts& prompts, UrlOpener openUrl = {});
  ~TVantora_broadcast() override;

  int SourceNumber = 0;
  Mode DialogMode = Mode::BroadcastSettings;

  bool Saved() const { return saved_; }
  bool Loading() const { return loading_; }
  static QUrl HelpUrl();

  // Shows a preset's own values (the preset list's change).
  void ApplyPreset();
  void ShowPresetRecord(const broadcast_settings& record);
  void UpdateSummary();
  void LoadBroadcastPage();
  void CollectBroadcastSettings();
  void HelpLinkClick();

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildStreamPage(QWidget* page);
  void BuildAdvancedPage(QWidget* page);
  void ConnectControls();
  void ShowBroadcastMode();

  void StreamTypeChanged();
  void ApplyStreamTypeRule();
  void VideoFormatChanged();
  void ApplyVideoFormatRule();
  void CustomizeClicked();
  void SaveToFileClicked();
  void AudioCodecChanged();
  void RefillAudioFormats();
  void ChooseFolder();
  void SaveClicked();

  ConfigStore& inifile;
  UserPrompts& prompts_;
  UrlOpener openUrl_;
  bool loading_ = false;
  bool saved_ = false;

  QTabWidget* PageControl = nullptr;
  QPushButton* SaveButton = nullptr;
  QPushButton* CancelButton = nullptr;
  // "Stream Settings".
  QComboBox* PresetList = nullptr;
  QPlainTextEdit* SummaryMemo = nullptr;
  QComboBox* VideoFormatList = nullptr;
  QDoubleSpinBox* FrameRateEdit = nullptr;
  QCheckBox* CustomizeCheck = nullptr;
  QComboBox* StreamTypeList = nullptr;
  QComboBox* VideoCodecList = nullptr;
  QComboBox* AudioCodecList = nullptr;
  QComboBox* AudioFormatList = nullptr;
  QSpinBox* VideoBitrateEdit = nullptr;
  QComboBox* FrameSizeList = nullptr;
  QSpinBox* QualityEdit = nullptr;
  QLabel* HelpLink = nullptr;
  // "Advanced Settings".
  QSpinBox* PortEdit = nullptr;
  QSpinBox* MaxClientsEdit = nullptr;
  QCheckBox* DisablePreviewCheck = nullptr;
  QCheckBox* SaveToFileCheck = nullptr;
  QLabel* FolderLabel = nullptr;
  QLineEdit* FolderEdit = nullptr;
  QToolButton* FolderButton = nullptr;
  QLineEdit* TitleEdit = nullptr;
  QLineEdit* AuthorEdit = nullptr;
  QLineEdit* CopyrightEdit = nullptr;
  QLineEdit* DescriptionEdit = nullptr;
};

}  // namespace vantora
