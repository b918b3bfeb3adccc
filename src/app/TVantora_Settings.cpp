/*
 * Builds the program settings dialog and moves its values between the controls and the settings
 * store. The constructor makes the controls and FormCreate fills them once; each showing then runs
 * FormShow, which rereads skin, country and language. Picking a skin applies it at once, while the
 * store is written only by OKButClick. The loading_ flag marks the times when code rather than the
 * user changes the controls.
 */
#include "app/TVantora_Settings.h"

#include <QScreen>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "app/SkinEngine.h"
#include "app/SkinStore.h"
#include "common/Log.h"
#include "app/TrayIcon.h"
#include "common/Countries.h"
#include "common/UserPrompts.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "config/LanguageFile.h"
#include "settings/Country.h"

namespace vantora {
namespace {

// The parent owns the label, so callers may ignore the returned pointer.
QLabel* MakeLabel(const QString& caption, const QRect& geometry, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  label->setGeometry(geometry);
  return label;
}

}  // namespace

TVantora_Settings::TVantora_Settings(ConfigStore& store, SkinEngine& skin, TrayIcon& tray, UserPrompts& prompts,
                                     QWidget* parent)
    : QDialog(parent), inifile(store), skin_(skin), tray_(tray), prompts_(prompts) {
  setObjectName(QStringLiteral("Vantora_Settings"));
  setWindowTitle(QStringLiteral("Keldor Vantora Settings"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(354, 233);

  auto* bevel = new QFrame(this);
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  bevel->setGeometry(8, 8, 338, 182);

  MakeLabel(QStringLiteral("Interface Skin :"), {20, 24, 100, 16}, this);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setGeometry(124, 20, 206, 24);
  // This row comes first, so the theme at position 0 of SkinStore::Names() sits at row 1. The
  // "UsedSkin" setting stores the row, not the theme position.
  ComboBox1->addItem(QStringLiteral("No Skin"));
  ComboBox1->addItems(SkinStore::Names());
  // Connected after the items are in: the first item added to an empty combo box becomes current,
  // and that change would reach ComboBox1Change and switch the skin off.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TVantora_Settings::ComboBox1Change);

  MakeLabel(QStringLiteral("Your Country :"), {20, 58, 100, 16}, this);
  country_combo = new QComboBox(this);
  country_combo->setGeometry(124, 54, 150, 24);
  country_combo->setMaxVisibleItems(16);
  SpeedButton40 = new QToolButton(this);
  SpeedButton40->setText(QStringLiteral("Info..."));
  SpeedButton40->setAutoRaise(true);
  SpeedButton40->setToolTip(QStringLiteral("Tips regarding Country selection"));
  SpeedButton40->setGeometry(280, 54, 50, 24);
  connect(SpeedButton40, &QToolButton::clicked, this, &TVantora_Settings::SpeedButton40Click);

  MakeLabel(QStringLiteral("Language :"), {20, 92, 100, 16}, this);
  LanguageCombo = new QComboBox(this);
  LanguageCombo->setGeometry(124, 88, 150, 24);
  LanguageCombo->setToolTip(QStringLiteral("The language of the configuration wizard, from its next opening"));

  CheckBox2 = new QCheckBox(QStringLiteral(" Minimize Keldor Vantora to systray"), this);
  CheckBox2->setGeometry(20, 128, 300, 20);
  CheckBox1 = new QCheckBox(QStringLiteral(" Keldor Vantora window always on top"), this);
  CheckBox1->setGeometry(20, 156, 300, 20);

  OKBut = new QPushButton(QStringLiteral("Close"), this);
  OKBut->setGeometry(264, 198, 82, 27);
  OKBut->setDefault(true);
  connect(OKBut, &QPushButton::clicked, this, &TVantora_Settings::OKButClick);

  // Comes last because it fills the controls created above.
  FormCreate();
}

void TVantora_Settings::FormCreate() {
  loading_ = true;
  // Rows follow the order of CountryList(), and both SelectStoredCountry and OKButClick use a row
  // as an index into that list. Sorting or adding rows here would break them.
  for (const CountryName& country : CountryList()) country_combo->addItem(QString::fromLatin1(country.name));
  SelectStoredCountry();
  CheckBox1->setChecked(inifile.ReadBoolean(keys::AlwaysOnTop, false));
  CheckBox2->setChecked(inifile.ReadBoolean(keys::MinimizeSystray, false));
  // The tray learns the stored choice here, at start-up, even if the dialog is never opened.
  tray_.SetMinimizeToTray(CheckBox2->isChecked());
  loading_ = false;
}

// The values are refreshed before the dialog appears. The move subtracts the dialog's own centre
// from the screen's: with 1920 x 1080 available from the origin, (959, 539) less (176, 116) puts
// the corner at (783, 423).
void TVantora_Settings::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
  // Centred on the screen, not on the main window.
  if (const QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

void TVantora_Settings::SelectStoredCountry() {
  // Cleared first, so a stored code missing from the list leaves no row selected, and Close then
  // leaves the stored country alone.
  country_combo->setCurrentIndex(-1);
  const int code = ReadCountry(inifile).Code();
  const TCountryList list = CountryList();
  // The default code is looked up by caption, so it shows USA whatever other rows carry the same
  // code.
  if (code == CountrySetting::kDefaultCode) {
    country_combo->setCurrentIndex(country_combo->findText(QStringLiteral("USA"), Qt::MatchExactly));
    return;
  }
  // Searched from the end, so the last of several rows with one code wins: for codes 1, 44, 44 a
  // stored 44 selects row 2.
  for (int row = static_cast<int>(list.size()) - 1; row >= 0; --row) {
    if (list[row].code == code) {
      country_combo->setCurrentIndex(row);
      return;
    }
  }
}

void TVantora_Settings::FormShow() {
  // Keeps the row set below from reloading the skin through ComboBox1Change.
  loading_ = true;
  ComboBox1->setCurrentIndex(inifile.ReadInteger(keys::UsedSkin, 1));
  // The wizard stores the country too: Close must not write back an older one.
  SelectStoredCountry();
  // Read at every showing: a language file may have been added meanwhile. A
  // stored name without its file stays selectable, so Close keeps it.
  const QString language = inifile.ReadString(keys::GuiLanguage, QStringLiteral("English"));
  QStringList languages = InstalledLanguages();
  // The comparison ignores case, so a stored "english" does not add a second entry beside
  // "English".
  if (!languages.contains(language, Qt::CaseInsensitive)) languages.append(language);
  LanguageCombo->clear();
  LanguageCombo->addItems(languages);
  // MatchFixedString ignores case too, so it finds the entry that the test above accepted.
  LanguageCombo->setCurrentIndex(LanguageCombo->findText(language, Qt::MatchFixedString));
  loading_ = false;
}

// Shows the chosen skin immediately, without storing it. Row 0 switches skinning off; row 3 loads
// theme 2.
void TVantora_Settings::ComboBox1Change() {
  if (loading_) return;
  const int position = ComboBox1->currentIndex();
  if (position == 0) {
    skin_.Deactivate();
    return;
  }
  // A theme that cannot be read leaves the skin held so far.
  skin_.LoadSkin(position - 1);
  skin_.Activate();
}

void TVantora_Settings::OKButClick() {
  // The first write that throws skips the remaining ones, the tray update and accept().
  try {
    inifile.WriteInteger(keys::UsedSkin, ComboBox1->currentIndex());
    const int row = country_combo->currentIndex();
    if (row >= 0) WriteCountry(inifile, CountryList()[row].code);
    inifile.WriteBoolean(keys::AlwaysOnTop, CheckBox1->isChecked());
    inifile.WriteBoolean(keys::MinimizeSystray, CheckBox2->isChecked());
    if (LanguageCombo->currentIndex() >= 0) inifile.WriteString(keys::GuiLanguage, LanguageCombo->currentText());
  } catch (const ConfigStoreError& e) {
    // The dialog stays open with the user's choices, so nothing is lost.
    WriteLog(QStringLiteral("Err - Settings write failed: ") + QString::fromUtf8(e.what()));
    prompts_.ShowError(QStringLiteral("The program settings could not be saved:\n%1").arg(QString::fromUtf8(e.what())));
    return;
  }
  // Minimising to the tray follows the new choice at once; always-on-top is only stored here, as
  // RunStartupSteps reads it at the next start.
  tray_.SetMinimizeToTray(CheckBox2->isChecked());
  accept();
}

QString TVantora_Settings::CountryTip() {
  return QStringLiteral(
      "For some countries the sound and video might not work correctly because the TV Cable providers don`t use "
      "the official country Video Standard for the channels that they provide. For example Romania has PAL DK and "
      "some providers are using PAL-BG (like in Germany) for their channels. So you`ll have to change the country "
      "to other value.");
}

void TVantora_Settings::SpeedButton40Click() { prompts_.ShowMessage(CountryTip()); }

}  // namespace vantora
