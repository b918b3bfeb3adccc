/*
 * Leads the user through a stack of pages to choose a media file or capture device and the
 * broadcast settings, and saves them at the end. RunWizard sets the public fields before exec, and
 * the first show then loads the stored values. Clicks on the pages fill the shared choices_, from
 * which the Next and Back handlers decide which pages to skip. The Cancel button turns into Finish
 * on the last pages; on the completed page it writes the configuration and sets finished_, which
 * becomes RunWizard's result.
 */
#include "dialogs/Wizard.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>

#include <algorithm>

#include "common/BroadcastFolder.h"
#include "common/Countries.h"
#include "common/Log.h"
#include "common/MediaFileFilters.h"
#include "common/ProgramFolder.h"
#include "common/UserPrompts.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "config/LanguageFile.h"
#include "dialogs/PortBox.h"
#include "presets/PortProposal.h"
#include "presets/WizardCards.h"
#include "settings/BroadcastSettingsStore.h"
#include "settings/Country.h"
#include "dialogs/WizardTranslation.h"

namespace vantora {

// Only the controls are built here. Stored settings are not read yet, because the caller sets
// SourceNumber and SkipWelcome after construction; FormShow does that reading.
TVantora_Wizard::TVantora_Wizard(QWidget* parent, ConfigStore& store, WizardServices services)
    : QDialog(parent), services_(std::move(services)), inifile(store) {
  setObjectName(QStringLiteral("TVantora_Wizard"));
  BuildPages();
  pages_->setCurrentIndex(pgWelcome);
}

TVantora_Wizard::~TVantora_Wizard() = default;

// The position in the stack is the page number, so pages must be added in the order of the pg
// constants.
int TVantora_Wizard::ActivePage() const { return pages_->currentIndex(); }

QString TVantora_Wizard::Translate(const QString& text) const { return TranslateMessage(languageName_, text); }

// A dialog can get further show events, for example after being minimised. The flag makes the
// loading run once, so what the user has entered is not overwritten. Loading comes before the base
// call.
void TVantora_Wizard::showEvent(QShowEvent* event) {
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
  QDialog::showEvent(event);
}

// The language comes first, as Translate and the captions depend on it. The country list and
// stored values follow, and the start page is chosen last.
void TVantora_Wizard::FormShow() {
  finished_ = false;
  languageName_ = inifile.ReadString(keys::GuiLanguage, QStringLiteral("English"));
  TranslateCaptions(this, languageName_);
  setWindowTitle(Translate(QStringLiteral("Keldor Vantora Configuration Wizard")));
  FillCountryList();
  // The version source is optional; without one the flag stays false and the sound controls remain
  // visible.
  choices_.vista = services_.osVersion && GetOsKind(services_.osVersion()) == okVista;
  if (choices_.vista) {
    for (QWidget* w : std::initializer_list<QWidget*>{SoundPlaybackLabel, ComboBox7, ComboBox8, MoreSoundButton}) {
      w->setVisible(false);
    }
  }
  const broadcast_settings stored = ReadBroadcastSettings(inifile, SourceNumber, WizardReading());
  DirectoryEdit1->setText(stored.BroadcastFolder);
  Edit2->setText(stored.Title);
  FindFreePort();
  btnBack->setVisible(false);
  FillDeviceLists();
  FillDecoderLists();
  LoadWizardDevicePage();
  // Goes to the stack directly and not through ShowPage, so the Back button hidden above stays
  // hidden until the first page change.
  if (SkipWelcome) pages_->setCurrentIndex(pgSourceType);
}

// Each row carries its country code as item data, which is what the search compares; names only
// serve for display and the default.
void TVantora_Wizard::FillCountryList() {
  ComboBox10->clear();
  for (const CountryName& country : CountryList()) ComboBox10->addItem(QString::fromLatin1(country.name), country.code);
  const int code = ReadCountry(inifile).Code();
  int selected = ComboBox10->findText(QStringLiteral("USA"));
  // Code 1 leaves the USA default alone. The backward search would take the last row with that
  // code, which need not be USA.
  if (code != 1) {
    // The last name with the code; an unknown code keeps the default.
    for (int i = ComboBox10->count() - 1; i >= 0; --i) {
      if (ComboBox10->itemData(i).toInt() == code) {
        selected = i;
        break;
      }
    }
  }
  ComboBox10->setCurrentIndex(selected);
}

// Collects the ports stored for sources 1 to 3, with 0 where none is stored, and passes them on as
// taken. The search starts from the value in the box, clamped to the limits of PortBox.
void TVantora_Wizard::FindFreePort() {
  int taken[3];
  for (int i = 0; i < 3; ++i) taken[i] = inifile.ReadInteger(keys::BroadcastKey(i + 1, keys::BrodcastPort), 0);
  SpinEdit1->setValue(ProposeBroadcastPort(std::clamp(SpinEdit1->value(), PortBox::kLowest, PortBox::kHighest),
                                         PortBox::kHighest, taken, services_.probePort));
}

void TVantora_Wizard::SourceTypeClick() {
  choices_.mediaFile = RadioButton2->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{FileNameLabel, FilenameEdit1, FileBrowse}) {
    w->setVisible(choices_.mediaFile);
  }
}

// A TV card leaves the remaining flags to the card model page. The other devices have no such
// page, so their flags are settled here.
void TVantora_Wizard::DeviceTypeClick() {
  if (RadioButton3->isChecked()) {
    choices_.tvCard = true;
    choices_.vmr = false;
    return;
  }
  // Of the devices that are not TV cards, only RadioButton6 turns vmr off.
  choices_.vmr = !RadioButton6->isChecked();
  choices_.tvCard = false;
  choices_.encoder = false;
  // What a card rule set belongs to that card: a device chosen instead after
  // going back must not inherit its sound routing.
  choices_.directXSound = choices_.streamRender = choices_.renderClock = false;
  choices_.overlayOff = choices_.audio88x = false;
}

void TVantora_Wizard::ShowPage(int page) {
  pages_->setCurrentIndex(page);
  btnBack->setVisible(page != pgWelcome);
}

// Nothing is closed yet: the user can still go back from this page, and pressing the button again
// ends the dialog.
void TVantora_Wizard::GoToCancelled() {
  ShowPage(pgCancelled);
  btnNext->setEnabled(false);
  btnCancel->setText(Translate(QStringLiteral("Finish")));
}

// Checks the current page first and stays on it when something is missing. The branches that
// return early are the jumps over pages; whatever falls through moves on by one page. A new jump
// here needs its counterpart in btnBackClick.
void TVantora_Wizard::btnNextClick() {
  const int page = ActivePage();
  if (page == pgSourceType && !RadioButton1->isChecked() && !RadioButton2->isChecked()) {
    services_.prompts->ShowMessage(
        Translate(QStringLiteral("Please choose the media source type that you want to use for broadcasting.")));
    return;
  }
  // A media file needs no device pages, so an accepted one goes straight to the broadcast page. An
  // empty name or a folder fails the isFile test.
  if (page == pgSourceType && choices_.mediaFile) {
    if (!QFileInfo(FilenameEdit1->text().trimmed()).isFile())
      services_.prompts->ShowMessage(Translate(QStringLiteral("Please choose a valid media source file.")));
    else if (AcceptMediaFile(FilenameEdit1->text().trimmed()))
      ShowPage(pgBroadcast);
    return;
  }
  if (page == pgDeviceType && !RadioButton3->isChecked() && !RadioButton4->isChecked() && !RadioButton5->isChecked() &&
      !RadioButton6->isChecked()) {
    services_.prompts->ShowMessage(Translate(
        QStringLiteral("Please choose the type of the Video Capture Device that you want to use for broadcasting.")));
    return;
  }
  // Skips the card model page, which applies to TV cards only.
  if (page == pgDeviceType && !choices_.tvCard) {
    ShowPage(pgDevices);
    return;
  }
  if (page == pgCardModel && choices_.tvCard) {
    // Cleared before the rule is applied, so going back and choosing a second model does not keep
    // flags from the first. A model without a rule leaves them all false.
    choices_.directXSound = choices_.streamRender = choices_.renderClock = false;
    choices_.overlayOff = choices_.audio88x = false;
    if (const TCardType* card = FindCardModel(ComboBox1->currentText())) ApplyCardRule(*card);
    ShowPage(pgDevices);
    return;
  }
  if (page == pgDevices && !choices_.encoder) DetectOwnAudioPin();
  // The folder is not checked while the port is refused, so the user sees one problem at a time.
  if (page == pgBroadcast && (!AcceptPort() || !AcceptFolder())) return;
  const int next = std::min(page + 1, static_cast<int>(pgCompleted));
  ShowPage(next);
  if (next == pgCompleted) {
    btnNext->setEnabled(false);
    btnCancel->setText(Translate(QStringLiteral("Finish")));
  }
}

// Refuses a port the box reports as a problem. A port that needs administrator rights is a
// question, not an error, and the user's answer decides. Other probe results do not stop the user
// here, and without a probe the port is accepted.
bool TVantora_Wizard::AcceptPort() {
  if (const std::optional<QString> problem = SpinEdit1->Problem()) {
    services_.prompts->ShowError(*problem);
    return false;
  }
  const int port = SpinEdit1->value();
  if (!services_.probePort || services_.probePort(port) != hr::NS_E_NO_PERMISSION_PORT) return true;
  return services_.prompts->Confirm(
      QStringLiteral("Port %1 can only be opened with administrator rights on this system, so a broadcast on it will "
                     "not start for this user. Use port %1 anyway?")
          .arg(port));
}

// Checks the folder that would really be used, as worked out by EffectiveBroadcastFolder from the
// trimmed text. The box itself is left unchanged.
bool TVantora_Wizard::AcceptFolder() {
  const QString folder = EffectiveBroadcastFolder(DirectoryEdit1->text().trimmed());
  const std::optional<QString> problem = FolderWriteProblem(folder);
  if (!problem) return true;
  WriteLog(QStringLiteral("Err - Broadcast folder refused: ") + *problem);
  services_.prompts->ShowError(*problem);
  return false;
}

// Undoes the jumps of btnNextClick: a device other than a TV card skips the card model page, and a
// media file returns to the source type.
void TVantora_Wizard::btnBackClick() {
  const int page = ActivePage();
  if (page == pgDevices && !choices_.tvCard) {
    ShowPage(pgDeviceType);
    return;
  }
  if (page == pgBroadcast && choices_.mediaFile) {
    ShowPage(pgSourceType);
    return;
  }
  // Leads to the welcome page, not to where the user cancelled; the choices made so far are not
  // cleared here.
  if (page == pgCancelled) {
    btnNext->setEnabled(true);
    btnCancel->setText(Translate(QStringLiteral("Cancel")));
    ShowPage(pgWelcome);
    return;
  }
  const int previous = std::max(page - 1, 0);
  ShowPage(previous);
  if (previous != pgCompleted && previous != pgCancelled) {
    btnNext->setEnabled(true);
    btnCancel->setText(QStringLiteral("Cancel"));
  }
}

// One button with three roles: on the cancelled page it closes, on the completed page it saves,
// and elsewhere it moves to the cancelled page.
void TVantora_Wizard::btnCancelClick() {
  const int page = ActivePage();
  if (page == pgCancelled) {
    done(QDialog::Rejected);
    return;
  }
  if (page != pgCompleted) {
    GoToCancelled();
    return;
  }
  // A failed save must not escape into Qt's event loop. It is logged and reported, finished_ stays
  // false, and the dialog closes as rejected.
  try {
    WriteConfiguration();
    finished_ = true;
  } catch (const std::exception& e) {
    WriteLog(QStringLiteral("Err - Wizard could not save the source configuration: ") + QString::fromUtf8(e.what()));
    services_.prompts->ShowError(QStringLiteral("The source configuration could not be saved."));
  }
  done(finished_ ? QDialog::Accepted : QDialog::Rejected);
}

// Qt calls this for the Escape key, which therefore acts like the button, including saving on the
// completed page.
void TVantora_Wizard::reject() { btnCancelClick(); }

// Closing the window before the completed page first shows the cancelled page; a second close ends
// the dialog. On the completed page it closes without saving. The comparison needs pgCompleted and
// pgCancelled to be the highest page numbers.
void TVantora_Wizard::closeEvent(QCloseEvent* event) {
  if (ActivePage() < pgCompleted) {
    event->ignore();
    GoToCancelled();
    return;
  }
  event->accept();
  done(QDialog::Rejected);
}

void TVantora_Wizard::BrowseFile() {
  FileDialogSpec request;
  request.title = QStringLiteral("Choose a multimedia file for streaming");
  request.nameFilters = MediaFileNameFilters();
  request.defaultSuffix = QStringLiteral("avi");
  request.initialPath = FilenameEdit1->text().trimmed();
  // The box changes only for a file that passes the check; a cancelled dialog or a refused file
  // leaves the old path.
  if (const auto path = services_.prompts->OpenFileName(request))
    if (AcceptMediaFile(*path)) FilenameEdit1->setText(*path);
}

// Shared by browsing and the Next button, so a typed path gets the same check as a chosen one.
// Without a checker every path is accepted.
bool TVantora_Wizard::AcceptMediaFile(const QString& path) {
  if (!services_.mediaFileProblem) return true;
  const std::optional<QString> problem = services_.mediaFileProblem(path);
  if (!problem) return true;
  WriteLog(QStringLiteral("Err - Media file refused: ") + path + QStringLiteral("; Error: ") + *problem);
  services_.prompts->ShowError(QStringLiteral("The file %1 cannot be used as a media source.\n%2")
                                   .arg(QDir::toNativeSeparators(path), *problem));
  return false;
}

void TVantora_Wizard::BrowseFolder() {
  if (const auto folder =
          services_.prompts->ChooseFolder(QStringLiteral("Choose the path for saving capture files :"), DirectoryEdit1->text())) {
    DirectoryEdit1->setText(*folder);
  }
}

void TVantora_Wizard::OpenLink(const QUrl& url) {
  if (services_.openUrl) services_.openUrl(url);
}

// Both fields must be set before exec, since showing the dialog reads them. True means that the
// configuration was saved, not just that the dialog was closed.
bool RunWizard(QWidget* parent, ConfigStore& store, int sourceNumber, bool skipWelcome, WizardServices services) {
  TVantora_Wizard wizard(parent, store, std::move(services));
  wizard.SourceNumber = sourceNumber;
  wizard.SkipWelcome = skipWelcome;
  wizard.exec();
  return wizard.Finished();
}

}  // namespace vantora
