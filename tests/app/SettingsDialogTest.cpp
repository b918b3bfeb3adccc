/*
 * Drives the settings dialog through its own widgets and checks what reaches the configuration
 * store, the skin engine and the tray icon. The fixture keeps one store on a temporary database
 * and builds the dialog on first request, so a test can seed the store beforehand. A skin picked
 * in the combo box acts on the engine at once, while the choices reach the store through OKBut;
 * leaving by the close box writes nothing. Showing the dialog again loads country and language
 * from the store afresh, but the systray box keeps the value read when the dialog was built.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/SkinEngine.h"
#include "app/SkinStore.h"
#include "app/TVantora_Settings.h"
#include "app/TrayIcon.h"
#include "common/Countries.h"
#include "common/ProgramFolder.h"
#include "config/Keys.h"
#include "config/LanguageFile.h"
#include "config/RegistryConfigStore.h"
#include "support/ScriptedPrompts.h"

namespace vantora {
namespace {

class SettingsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  // The dialog as start-up creates it: after the values are in the store.
  TVantora_Settings& Dialog() {
    // Built on the first call and reused afterwards, so a value the dialog reads while it is
    // constructed must be in store_ before a test first calls this. Resetting dialog_ makes the
    // next call build a new one.
    if (!dialog_) dialog_ = std::make_unique<TVantora_Settings>(store_, skin_, tray_, prompts_);
    return *dialog_;
  }

  // Declared before store_, which takes its file path from here. Members are destroyed in reverse
  // order, so the store is gone before the directory is removed.
  QTemporaryDir dir_;
  RegistryConfigStore store_{dir_.filePath(QStringLiteral("registry.sqlite"))};
  QWidget window_;
  SkinStore skins_{QStringLiteral(VANTORA_SKINS_DIR)};
  SkinEngine skin_{window_, skins_};
  TrayIcon tray_{window_, MakeSystemTrayArea(), {}};
  test::ScriptedPrompts prompts_;
  // Declared last so that it is destroyed first, while the store, the engine, the tray icon and
  // the prompts it was given still exist.
  std::unique_ptr<TVantora_Settings> dialog_;
};

TEST_F(SettingsDialogTest, FreshStoreShowsCoolSkinUsaAndBothBoxesOff) {
  TVantora_Settings& dialog = Dialog();
  EXPECT_EQ(dialog.windowTitle(), "Keldor Vantora Settings");
  EXPECT_EQ(dialog.size(), QSize(354, 233));
  // A new TrayIcon has this switch on, so false here, before the dialog is shown, proves that
  // building the dialog passes the stored setting (off when missing) to the tray icon.
  EXPECT_FALSE(tray_.MinimizeToTray());
  dialog.show();
  EXPECT_EQ(dialog.ComboBox1->currentText(), "Cool Skin");
  QStringList skins;
  for (int i = 0; i < dialog.ComboBox1->count(); ++i) skins << dialog.ComboBox1->itemText(i);
  // The order matters because the row number is what gets stored under UsedSkin: row 0 means no
  // skin, and row n stands for index n - 1 in the engine.
  EXPECT_EQ(skins, (QStringList{"No Skin", "Cool Skin", "Light White", "Longhorn Blue", "Vista XP", "Light Green",
                                "Light Silver", "Aqua"}));
  EXPECT_EQ(dialog.country_combo->count(), static_cast<int>(CountryList().size()));
  EXPECT_EQ(dialog.country_combo->currentText(), "USA");
  EXPECT_FALSE(dialog.CheckBox1->isChecked());
  EXPECT_FALSE(dialog.CheckBox2->isChecked());
  EXPECT_EQ(dialog.CheckBox2->text(), " Minimize Keldor Vantora to systray");
  EXPECT_EQ(dialog.CheckBox1->text(), " Keldor Vantora window always on top");
  EXPECT_EQ(dialog.SpeedButton40->toolTip(), "Tips regarding Country selection");
  // Opening the dialog is not a skin choice.
  EXPECT_FALSE(skin_.Active());
}

TEST_F(SettingsDialogTest, NoSkinIsStoredAsZeroAndSwitchesTheSkinOffAtOnce) {
  // Stored 3 selects row 3: "No Skin" is 0, "Cool Skin" 1, "Light White" 2 and "Longhorn Blue" 3.
  store_.WriteInteger(keys::UsedSkin, 3);
  TVantora_Settings& dialog = Dialog();
  dialog.show();
  EXPECT_EQ(dialog.ComboBox1->currentText(), "Longhorn Blue");
  dialog.ComboBox1->setCurrentIndex(5);
  EXPECT_TRUE(skin_.Active());
  // Row 5 loads engine index 4, because "No Skin" takes row 0 and has no counterpart in the
  // engine.
  EXPECT_EQ(skin_.LoadedSkin(), 4);
  dialog.ComboBox1->setCurrentIndex(0);
  EXPECT_FALSE(skin_.Active());
  dialog.OKBut->click();
  // The default of -1 tells a stored 0 from a key that was not written.
  EXPECT_EQ(store_.ReadInteger(keys::UsedSkin, -1), 0);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SettingsDialogTest, TheCloseBoxStoresNothingButThePreviewStays) {
  store_.WriteInteger(keys::Country, 49);
  TVantora_Settings& dialog = Dialog();
  dialog.show();
  dialog.ComboBox1->setCurrentIndex(7);
  dialog.country_combo->setCurrentIndex(0);
  dialog.CheckBox1->setChecked(true);
  dialog.CheckBox2->setChecked(true);
  dialog.close();
  // Getting the default back shows that the key was not even created, although the skin was
  // changed in the dialog.
  EXPECT_EQ(store_.ReadInteger(keys::UsedSkin, -1), -1);
  EXPECT_EQ(store_.ReadInteger(keys::Country, -1), 49);
  EXPECT_EQ(store_.ReadBoolean(keys::AlwaysOnTop, false), false);
  EXPECT_FALSE(tray_.MinimizeToTray());
  EXPECT_TRUE(skin_.Active());
  // The preview outlives the dialog: row 7 stays loaded as engine index 6 while the store knows
  // nothing of it.
  EXPECT_EQ(skin_.LoadedSkin(), 6);
}

TEST_F(SettingsDialogTest, CloseStoresEverySettingAndTheTraySwitch) {
  TVantora_Settings& dialog = Dialog();
  dialog.show();
  dialog.ComboBox1->setCurrentIndex(2);
  // Looked up by name because the row number is not the country code; what is stored for Germany
  // is 49.
  dialog.country_combo->setCurrentIndex(dialog.country_combo->findText(QStringLiteral("Germany")));
  dialog.CheckBox1->setChecked(true);
  dialog.CheckBox2->setChecked(true);
  dialog.OKBut->click();
  EXPECT_EQ(store_.ReadInteger(keys::UsedSkin, -1), 2);
  EXPECT_EQ(store_.ReadInteger(keys::Country, -1), 49);
  EXPECT_TRUE(store_.ReadBoolean(keys::AlwaysOnTop, false));
  EXPECT_TRUE(store_.ReadBoolean(keys::MinimizeSystray, false));
  EXPECT_TRUE(tray_.MinimizeToTray());
}

TEST_F(SettingsDialogTest, LanguageListsEnglishAndEveryFileAndRoundTripsThroughTheStore) {
  // The language files are looked for below the program folder, so it has to point at the
  // temporary directory before the dialog lists them and before TranslateMessage reads one.
  SetProgramFolder(dir_.path());
  QDir().mkpath(dir_.filePath(QStringLiteral("Languages")));
  // A failed ASSERT in here leaves just the lambda; the test body runs on with the failure
  // recorded.
  const auto write = [&](const char* name, const QByteArray& text) {
    QFile f(dir_.filePath(QStringLiteral("Languages/%1.lng").arg(QLatin1String(name))));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  write("German", "[Messages]\nFinish=Fertig\n");
  write("french", "[Messages]\nFinish=Terminer\n");
  // A file named like the built-in language must not add a second "English" row.
  write("English", "");
  const auto items = [](const QComboBox* box) {
    QStringList names;
    for (int i = 0; i < box->count(); ++i) names << box->itemText(i);
    return names;
  };

  TVantora_Settings& dialog = Dialog();
  dialog.show();
  // English leads, and the rest is sorted without regard to case: by character code "German" would
  // come before "french".
  EXPECT_EQ(items(dialog.LanguageCombo), (QStringList{"English", "french", "German"}));
  EXPECT_EQ(dialog.LanguageCombo->currentText(), "English");
  dialog.LanguageCombo->setCurrentIndex(dialog.LanguageCombo->findText(QStringLiteral("German")));
  dialog.OKBut->click();
  EXPECT_EQ(store_.ReadString(keys::GuiLanguage, {}), "German");
  EXPECT_EQ(TranslateMessage(store_.ReadString(keys::GuiLanguage, {}), QStringLiteral("Finish")), "Fertig");

  // A stored language whose file is gone stays chosen until the user picks another.
  store_.WriteString(keys::GuiLanguage, QStringLiteral("Klingon"));
  dialog.show();
  EXPECT_EQ(dialog.LanguageCombo->currentText(), "Klingon");
  dialog.OKBut->click();
  EXPECT_EQ(store_.ReadString(keys::GuiLanguage, {}), "Klingon");
  // The close box stores nothing.
  dialog.show();
  dialog.LanguageCombo->setCurrentIndex(0);
  dialog.close();
  EXPECT_EQ(store_.ReadString(keys::GuiLanguage, {}), "Klingon");
  // The program folder is shared by the whole process, so it is put back for the tests that
  // follow.
  SetProgramFolder(QString());
}

TEST_F(SettingsDialogTest, CountrySelectionRules) {
  // One row per rule: the code in the store, the text the combo box must show for it, and the code
  // found after OKBut was clicked.
  struct Case {
    int stored;
    QString shown;  // empty: nothing selected
    int storedAfterClose;
  };
  const Case cases[] = {
      {1, QStringLiteral("USA"), 1},          // not the last row with code 1
      {7, QStringLiteral("Uzbekistan"), 7},  // the last of the rows sharing 7
      {40, QStringLiteral("Romania"), 40},
      {999, QString(), 999},          // no row: "Country" left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Drops the dialog of the previous case so that each code meets a freshly built one.
    dialog_.reset();
    store_.WriteInteger(keys::Country, c.stored);
    TVantora_Settings& dialog = Dialog();
    dialog.show();
    // A current index of -1 means no selection; it is turned into an empty string so that it
    // compares equal to the empty `shown` of the 999 case.
    EXPECT_EQ(dialog.country_combo->currentIndex() >= 0 ? dialog.country_combo->currentText() : QString(), c.shown);
    dialog.OKBut->click();
    EXPECT_EQ(store_.ReadInteger(keys::Country, -1), c.storedAfterClose);
  }
}

// The dialog is made at start-up; a country the wizard stores later is what
// it shows and what Close keeps.
TEST_F(SettingsDialogTest, CloseKeepsTheCountryTheWizardStoredSinceStartUp) {
  store_.WriteInteger(keys::Country, 49);
  TVantora_Settings& dialog = Dialog();
  // Written after the dialog was built with 49, so Romania can appear only if showing the dialog
  // reads the country again.
  store_.WriteInteger(keys::Country, 40);  // the wizard, after start-up
  store_.WriteBoolean(keys::MinimizeSystray, true);
  dialog.show();
  EXPECT_EQ(dialog.country_combo->currentText(), "Romania");
  EXPECT_FALSE(dialog.CheckBox2->isChecked()) << "the tray switch is the dialog's own, read at start-up";
  dialog.OKBut->click();
  EXPECT_EQ(store_.ReadInteger(keys::Country, -1), 40);

  // A choice left with the close box is not shown again.
  store_.WriteInteger(keys::Country, 33);
  dialog.show();
  EXPECT_EQ(dialog.country_combo->currentText(), "France");
  dialog.country_combo->setCurrentIndex(dialog.country_combo->findText(QStringLiteral("Germany")));
  dialog.close();
  dialog.show();
  EXPECT_EQ(dialog.country_combo->currentText(), "France");
}

TEST_F(SettingsDialogTest, InfoShowsTheCountryTip) {
  Dialog().SpeedButton40->click();
  // An ASSERT, because front() on an empty list below would be undefined behaviour.
  ASSERT_EQ(prompts_.messages.size(), 1);
  EXPECT_TRUE(prompts_.messages.front().startsWith(QStringLiteral("For some countries the sound and video")));
  EXPECT_TRUE(prompts_.messages.front().contains(QStringLiteral("providers don`t use")));
  EXPECT_TRUE(prompts_.messages.front().endsWith(QStringLiteral("So you`ll have to change the country to other value.")));
}

}  // namespace
}  // namespace vantora
