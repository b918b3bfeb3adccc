// The wizard in another language: captions from "WizardSettings", run-time
// texts from "Messages", untouched empty and "-" captions, case-insensitive
// keys, and English when the language has no file.

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialogs/WizardFixture.h"
#include "dialogs/WizardTranslation.h"

namespace vantora::test {
namespace {

class WizardLanguage : public WizardFixture {
 protected:
  // Replaces a file of the same name, since opening for writing empties it. The file is closed on
  // return, so the text is on disk before a wizard looks for it.
  void InstallLanguage(const QString& name, const QByteArray& text) {
    QDir(ProgramFolder()).mkpath(QStringLiteral("Languages"));
    QFile file(ProgramFolder() + QStringLiteral("Languages/") + name + QStringLiteral(".lng"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
};

// Uses the real German file. Besides some exact texts, it walks over a second, untranslated wizard
// and demands a different text for each caption found there, so a control added without a German
// entry fails here.
TEST_F(WizardLanguage, GermanFileTranslatesCaptionsAndMessages) {
  QFile german(QStringLiteral(VANTORA_LANGUAGES "/German.lng"));
  ASSERT_TRUE(german.open(QIODevice::ReadOnly));
  InstallLanguage(QStringLiteral("German"), german.readAll());
  // Stored before Open(), because the language is read from the store when the wizard opens.
  store_->WriteString(keys::GuiLanguage, QStringLiteral("German"));
  Open();
  EXPECT_EQ(wizard_->windowTitle(), QStringLiteral("Keldor Vantora Konfigurationsassistent"));
  EXPECT_EQ(C<QPushButton>("btnNext")->text(), QStringLiteral("Weiter >"));
  EXPECT_EQ(C<QRadioButton>("RadioButton6")->text(), QStringLiteral("Anderes Aufnahmegerät - Webcam, DV-Kamera"));
  // A button without a caption stays without one.
  EXPECT_TRUE(C<QToolButton>("SpeedButton1")->text().isEmpty());
  // Every caption the wizard shows has its German text.
  TVantora_Wizard english(nullptr, *store_, Services());
  // This second wizard is never shown. It uses the same store with German set, so the comparison
  // relies on captions being translated at opening and not at construction.
  for (QWidget* w : english.findChildren<QWidget*>()) {
    const QString name = w->objectName();
    // Stays empty for widgets that are neither labels nor buttons, and those are skipped below.
    QString caption;
    if (auto* label = qobject_cast<QLabel*>(w)) caption = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) caption = button->text();
    // The version and the card model's Linux driver and path are data, not captions.
    if (caption.isEmpty() || caption == QLatin1String("...") || name == QLatin1String("LabelVersion") ||
        name == QLatin1String("LinuxSupportLabel") || name == QLatin1String("Button3")) {
      continue;
    }
    QString shown;
    QWidget* translated = wizard_->findChild<QWidget*>(name);
    ASSERT_NE(translated, nullptr) << name.toStdString();
    if (auto* label = qobject_cast<QLabel*>(translated)) shown = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(translated)) shown = button->text();
    // A German text spelled like the English one would fail here as well, so such controls have to
    // be listed among the exceptions above.
    EXPECT_NE(shown, caption) << name.toStdString();
  }
  EXPECT_EQ(C<QPushButton>("FileBrowse")->text(), QStringLiteral("..."));
  // The first click leaves the welcome page; the second is refused because no source type is
  // chosen, which brings up a run-time message.
  Next();
  Next();
  EXPECT_EQ(prompts_.messages.last(),
            QStringLiteral("Bitte wählen Sie die Art der Medienquelle, die Sie für die Übertragung verwenden möchten."));
  // Cancelling relabels the button and going back restores it, so both texts set while running are
  // seen in German.
  Cancel();
  EXPECT_EQ(C<QPushButton>("btnCancel")->text(), QStringLiteral("Fertig stellen"));
  Back();
  EXPECT_EQ(C<QPushButton>("btnCancel")->text(), QStringLiteral("Abbrechen"));
  C<QPushButton>("Button3")->click();  // "Info..." stays English
  EXPECT_TRUE(prompts_.messages.last().startsWith(QLatin1String("For some countries")));
}

TEST_F(WizardLanguage, EnglishNeedsNoFileAndUnsafeNamesReadAsMissing) {
  // The empty name has to come first: it stores no language, and nothing removes the key once a
  // later pass has written it.
  for (const char* name : {"", "../German", "sub/German"}) {
    // The German file is present on each pass, so an English caption is not merely due to an empty
    // language folder.
    InstallLanguage(QStringLiteral("German"), "[WizardSettings]\nbtnNext=Weiter >\n");
    if (*name) store_->WriteString(keys::GuiLanguage, QString::fromLatin1(name));
    Open();
    EXPECT_EQ(C<QPushButton>("btnNext")->text(), QStringLiteral("Next >")) << name;
    EXPECT_EQ(wizard_->windowTitle(), QStringLiteral("Keldor Vantora Configuration Wizard")) << name;
  }
}

// Calls TranslateCaptions directly on a small window, with the language passed in, so neither the
// store nor a wizard takes part.
TEST_F(WizardLanguage, KeysIgnoreCaseAndEmptyOrDashCaptionsStay) {
  // "Dash" and "Empty" do have entries, so their captions stay because of what they are and not
  // for want of a translation. Label2 is the reverse case: a real caption with an empty entry. The
  // section name and btnnext differ in case from what the code looks up.
  InstallLanguage(QStringLiteral("Test"),
                  "[wizardsettings]\nbtnnext=Weiter >\nDash=Strich\nEmpty=Leer\nLabel2=\n"
                  "[MESSAGES]\nfinish=Fertig\n");
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* dash = new QLabel(QStringLiteral("-"), &window);
  dash->setObjectName(QStringLiteral("Dash"));
  auto* empty = new QLabel(&window);
  empty->setObjectName(QStringLiteral("Empty"));
  auto* next = new QPushButton(QStringLiteral("Next >"), &window);
  next->setObjectName(QStringLiteral("btnNext"));
  auto* plain = new QLabel(QStringLiteral("Kept"), &window);
  plain->setObjectName(QStringLiteral("Label2"));
  // The element type is spelled out because the pointers are of different classes and no common
  // type would be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{dash, empty, next, plain}) layout->addWidget(w);
  TranslateCaptions(&window, QStringLiteral("Test"));
  EXPECT_EQ(dash->text(), QStringLiteral("-"));
  EXPECT_TRUE(empty->text().isEmpty());
  EXPECT_EQ(next->text(), QStringLiteral("Weiter >"));
  EXPECT_EQ(plain->text(), QStringLiteral("Kept"));  // an empty entry leaves the caption
}

}  // namespace
}  // namespace vantora::test
