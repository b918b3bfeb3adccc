#pragma once

#include <QDialog>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "broadcast/BroadcastSettings.h"
#include "capture/CaptureRecordCopy.h"
#include "dialogs/CaptureDeviceState.h"
#include "settings/CaptureDeviceSettings.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QGroupBox;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace vantora {

class ConfigStore;
class PortBox;
class RelayPage;
class UserPrompts;

// A source's settings dialog. In broadcast mode it edits the encoder and
// broadcast values of the source's "\BroadcastSettings" folder on the
// "Stream Settings" and "Advanced Settings" tabs and the source's relay on
// the "Relay" tab; the capture-device mode uses three tabs of its own. The opener sets the source and the mode, shows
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

  // Capture-device mode: the live device's interfaces and the frame's
  // volume position (0..150), handed over before showing; the position is
  // read back afterwards.
  CaptureRecordCopy TVCard;
  int SoundPosition = 70;
  // The user changed a device choice: the opener re-creates the graph.
  bool Changed() const { return changed_; }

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

  // Capture-device mode.
  void LoadImageSettings(const CaptureDeviceSettings& device);
  void FillVideoDecoders();
  void FillAudioDecoders();
  void DefaultSettingsClick();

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
  // Why the advanced page's port or save folder cannot be used; nothing when
  // both can.
  std::optional<QString> AdvancedProblem() const;
  void SaveClicked();

  void BuildCaptureDevicePage(QWidget* page);
  void BuildImageSoundPage(QWidget* page);
  void BuildTvCardPage(QWidget* page);
  void ConnectCaptureControls();
  void ShowCaptureMode();
  void ShowCapturePages();
  void LoadVideoDevices(const CaptureDeviceSettings& device);
  void ShowDeviceFilters();
  void LoadEncoderDevice(CaptureDeviceSettings& device);
  void LoadCaptureLists(CaptureDeviceSettings& device);
  void LoadTunerSettings(const CaptureDeviceSettings& device);
  void LoadEncoderCard(const CaptureDeviceSettings& device);
  void SaveCaptureSettings();
  void ApplyCaptureSettings();
  void RestoreCaptureDevice();
  void ImageSliderChanged(int property);
  void SoundSliderChanged();
  void VideoInputChanged();
  void SoundInputChanged();
  void VideoStandardChanged();
  void ChannelRangeChanged();
  void ChannelChanged();
  void MarkChanged();
  void DeviceListClicked();
  void AudioBoxClicked(QCheckBox* box);
  void ShowFilterProperties(const FilterPtr& filter);
  void ShowDeviceInputs(const CaptureDeviceState& now);
  int SelectedCountryCode() const;

  ConfigStore& inifile;
  UserPrompts& prompts_;
  UrlOpener openUrl_;
  bool loading_ = false;
  bool saved_ = false;
  // The capture mode loads this copy; Save writes the values it shows.
  CaptureDeviceSettings captureSettings_;
  bool changed_ = false;
  std::array<long, 5> imageMinimum_{};
  std::array<long, 5> imageMaximum_{};
  std::array<int, 5> imageDefault_{};
  int volumeLevel_ = 10000;
  CaptureDeviceState opened_;

  QTabWidget* PageControl = nullptr;
  QWidget* AdvancedTab = nullptr;
  QPushButton* SaveButton = nullptr;
  RelayPage* RelayTab = nullptr;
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
  PortBox* PortEdit = nullptr;
  QSpinBox* MaxClientsEdit = nullptr;
  QCheckBox* DisablePreviewCheck = nullptr;
  QCheckBox* SaveToFileCheck = nullptr;
  QLabel* FolderLabel = nullptr;
  QLineEdit* FolderEdit = nullptr;
  QToolButton* FolderButton = nullptr;
  QLabel* SplitLabel = nullptr;
  QSpinBox* SplitMinutesEdit = nullptr;
  QSpinBox* SplitMegabytesEdit = nullptr;
  QLineEdit* TitleEdit = nullptr;
  QLineEdit* AuthorEdit = nullptr;
  QLineEdit* CopyrightEdit = nullptr;
  QLineEdit* DescriptionEdit = nullptr;

  // "Capture Device Settings".
  QComboBox* VideoCaptureList = nullptr;
  QLineEdit* TunerEdit = nullptr;
  QLineEdit* TvAudioEdit = nullptr;
  QLineEdit* CrossbarEdit = nullptr;
  QLineEdit* EncoderEdit = nullptr;
  QLabel* EncoderLabel = nullptr;
  QPushButton* VideoCaptureSettingsButton = nullptr;
  QPushButton* TunerSettingsButton = nullptr;
  QPushButton* TvAudioSettingsButton = nullptr;
  QPushButton* CrossbarSettingsButton = nullptr;
  QPushButton* EncoderSettingsButton = nullptr;
  QComboBox* AudioCaptureList = nullptr;
  QComboBox* AudioRenderList = nullptr;
  QCheckBox* PciAudioCheck = nullptr;
  QCheckBox* CaptureSourceAudioCheck = nullptr;
  QCheckBox* RenderDeviceAudioCheck = nullptr;
  // "Image && Sound Settings".
  std::array<QSlider*, 5> ImageSliders{};
  std::array<QLabel*, 5> ImageLabels{};
  QPushButton* DefaultSettingsButton = nullptr;
  QComboBox* ResolutionList = nullptr;
  QSlider* SoundSlider = nullptr;
  QLabel* SoundLabel = nullptr;
  // "TV Card Settings".
  QComboBox* VideoInputList = nullptr;
  QComboBox* SoundInputList = nullptr;
  QComboBox* VideoStandardList = nullptr;
  QPushButton* MoreInputSettingsButton = nullptr;
  QSpinBox* ChannelEdit = nullptr;
  QComboBox* TVInputList = nullptr;
  QComboBox* CountryList = nullptr;
  QCheckBox* AltFrequencyCheck = nullptr;
  QPushButton* MoreTunerSettingsButton = nullptr;
  QGroupBox* EncoderGroup = nullptr;
  QComboBox* CardTypeList = nullptr;
  QCheckBox* LivePreviewCheck = nullptr;
  QComboBox* VideoDecoderList = nullptr;
  QComboBox* AudioDecoderList = nullptr;
};

}  // namespace vantora
