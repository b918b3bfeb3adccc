#pragma once

#include <QDialog>

#include <memory>

#include "dialogs/WizardServices.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace vantora {

class ConfigStore;
class PortBox;
struct TCardType;

// The configuration wizard of a new or reconfigured source. Page by page it
// gathers the source's kind, devices, card model, preset and broadcast
// values; only "Finish" on the completed page writes them. The opener sets
// the source number and the start page, shows it modally and reads
// Finished().
class TVantora_Wizard : public QDialog {
  Q_OBJECT

 public:
  enum Page { pgWelcome = 0, pgSourceType, pgDeviceType, pgCardModel, pgDevices, pgBroadcast, pgCompleted, pgCancelled };

  TVantora_Wizard(QWidget* parent, ConfigStore& store, WizardServices services);
  ~TVantora_Wizard() override;

  int SourceNumber = 1;
  bool SkipWelcome = false;

  bool Finished() const { return finished_; }
  int ActivePage() const;

  void btnNextClick();
  void btnBackClick();
  void btnCancelClick();
  void FindFreePort();
  void LoadWizardDevicePage();
  void FillMixerLists();
  void FillMixerInputs();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 public slots:
  void reject() override;

 private:
  struct Choices {
    bool mediaFile = false;
    bool tvCard = false;
    bool vmr = false;
    bool overlayOff = false;
    bool encoder = false;
    int cardCode = -1;
    bool directXSound = false;
    bool streamRender = false;
    bool renderClock = false;
    bool audio88x = false;
    bool ownAudioPin = false;
    bool vista = false;
    bool decodersListed = false;
  };

  void BuildPages();
  QWidget* BuildWelcomePage();
  QWidget* BuildSourceTypePage();
  QWidget* BuildDeviceTypePage();
  QWidget* BuildCardModelPage();
  QWidget* BuildDevicesPage();
  QWidget* BuildBroadcastPage();
  QWidget* BuildClosingPage(const QString& objectName, const QString& text);
  void BuildButtons();

  void FormShow();
  void FillCountryList();
  void FillDeviceLists();
  void FillDecoderLists();
  void SelectDecoder(QComboBox* list, const QString& stored);
  void CardListChange();
  void ApplyCardRule(const TCardType& card);
  void AudioCaptureChange();
  // The stored sound playback input back to the first entry.
  void ResetSoundInput(const QString& key);
  void DetectOwnAudioPin();
  void SourceTypeClick();
  void DeviceTypeClick();
  void ShowPage(int page);
  void GoToCancelled();
  bool AcceptPort();
  // False, after telling why, for a save folder where no file can be made.
  bool AcceptFolder();
  // False, after telling why, for a file that cannot be a media source.
  bool AcceptMediaFile(const QString& path);
  void BrowseFile();
  void BrowseFolder();
  void OpenLink(const QUrl& url);

  void WriteConfiguration();
  void WriteSourceDefaults();

  QString Translate(const QString& text) const;

  WizardServices services_;
  ConfigStore& inifile;
  std::unique_ptr<AudioMixer> mixer_;
  std::vector<CaptureDeviceEntry> videoDevices_;
  Choices choices_;
  QString languageName_;
  bool finished_ = false;
  bool shown_ = false;

  QStackedWidget* pages_ = nullptr;
  QPushButton* btnBack = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnCancel = nullptr;
  // Source type.
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QLabel* FileNameLabel = nullptr;
  QLineEdit* FilenameEdit1 = nullptr;
  QPushButton* FileBrowse = nullptr;
  // Device type.
  QRadioButton* RadioButton3 = nullptr;
  QRadioButton* RadioButton4 = nullptr;
  QRadioButton* RadioButton5 = nullptr;
  QRadioButton* RadioButton6 = nullptr;
  // Card model.
  QComboBox* ComboBox1 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QLabel* DecoderHeading = nullptr;
  QLabel* VideoDecoderLabel = nullptr;
  QLabel* AudioDecoderLabel = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QComboBox* ComboBox3 = nullptr;
  QLabel* SupportedCardsLink = nullptr;
  QLabel* TipsLink = nullptr;
  QLabel* ForumLink = nullptr;
  // Devices.
  QLineEdit* Edit1 = nullptr;
  QComboBox* ComboBox4 = nullptr;
  QComboBox* ComboBox5 = nullptr;
  QComboBox* ComboBox6 = nullptr;
  QLabel* SoundPlaybackLabel = nullptr;
  QComboBox* ComboBox7 = nullptr;
  QComboBox* ComboBox8 = nullptr;
  QPushButton* MoreSoundButton = nullptr;
  // Broadcast settings.
  QComboBox* ComboBox9 = nullptr;
  QLineEdit* Edit2 = nullptr;
  PortBox* SpinEdit1 = nullptr;
  QLineEdit* DirectoryEdit1 = nullptr;
  QComboBox* ComboBox10 = nullptr;
};

// Creates the wizard for source N, shows it modally and frees it; true when
// it was finished.
bool RunWizard(QWidget* parent, ConfigStore& store, int sourceNumber, bool skipWelcome, WizardServices services);

}  // namespace vantora
