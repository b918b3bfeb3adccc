// Language files read by Windows profile rules: where the file is, which
// names are refused, case-insensitive sections and keys, the value after the
// first "=", defaults for what is missing, and message translation.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/ProgramFolder.h"
#include "config/LanguageFile.h"

namespace vantora {
namespace {

class LanguageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The program folder is process-wide state, so it is set anew before every test.
    // LanguageFilePath builds its result from it.
    SetProgramFolder(dir_.path() + QLatin1Char('/'));
    QDir(dir_.path()).mkpath(QStringLiteral("Languages"));
  }
  void Write(const QString& name, const QByteArray& text) {
    QFile file(dir_.path() + QStringLiteral("/Languages/") + name + QStringLiteral(".lng"));
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  QTemporaryDir dir_;
};

TEST_F(LanguageFileTest, PathIsBesideTheProgramAndUnsafeNamesAreRefused) {
  EXPECT_EQ(LanguageFilePath(QStringLiteral("English")), dir_.path() + QStringLiteral("/Languages/English.lng"));
  // A refused name yields an empty path. Both kinds of slash are refused, and so is ".." anywhere,
  // even inside "x..y", which names no parent folder.
  for (const char* name : {"", "../secret", "a/b", "a\\b", "..", "x..y"}) {
    EXPECT_TRUE(LanguageFilePath(QString::fromLatin1(name)).isEmpty()) << name;
  }
}

TEST_F(LanguageFileTest, ProfileRules) {
  Write(QStringLiteral("Test"),
        "; comment\r\n"
        "[Other]\r\n"
        "btnNext=Wrong\r\n"
        "[ wizardSETTINGS ]\r\n"
        "  BTNNEXT  =  Weiter >  \r\n"
        "Formula=a=b=c\r\n"
        "Blank=\r\n"
        "btnNext=Second\r\n"
        "[WizardSettings]\r\n"
        "Late=from a repeated section\r\n");
  const ProfileFile file(LanguageFilePath(QStringLiteral("Test")));
  const QString section = QStringLiteral("WizardSettings");
  // Finds the first match in the first matching section: spaces around the section name, key and
  // value are dropped and case is ignored. "Second" loses because it comes later, and "Wrong"
  // because it belongs to another section.
  EXPECT_EQ(file.ReadString(section, QStringLiteral("btnnext"), {}), QStringLiteral("Weiter >"));
  EXPECT_EQ(file.ReadString(section, QStringLiteral("Formula"), {}), QStringLiteral("a=b=c"));
  // A key that is present with nothing after the "=" counts as found, so the default is not used.
  EXPECT_EQ(file.ReadString(section, QStringLiteral("Blank"), QStringLiteral("default")), QString());
  EXPECT_EQ(file.ReadString(section, QStringLiteral("Missing"), QStringLiteral("default")), QStringLiteral("default"));
  EXPECT_EQ(file.ReadString(QStringLiteral("Nowhere"), QStringLiteral("btnNext"), QStringLiteral("d")),
            QStringLiteral("d"));
  // Only the first section of a given name is searched; the repeated header starts a section that
  // is not merged into it.
  EXPECT_EQ(file.ReadString(section, QStringLiteral("Late"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST_F(LanguageFileTest, MessagesTranslateOrStayEnglish) {
  Write(QStringLiteral("German"),
        "[messages]\nFINISH=Fertig stellen\nCancel=\n"
        "Please choose a valid media source file.=Bitte wählen Sie eine gültige Mediendatei.\n");
  // The English message is itself the key, looked up without regard to case in the messages
  // section.
  EXPECT_EQ(TranslateMessage(QStringLiteral("German"), QStringLiteral("Finish")), QStringLiteral("Fertig stellen"));
  EXPECT_EQ(TranslateMessage(QStringLiteral("German"), QStringLiteral("Please choose a valid media source file.")),
            QStringLiteral("Bitte wählen Sie eine gültige Mediendatei."));
  EXPECT_EQ(TranslateMessage(QStringLiteral("German"), QStringLiteral("Cancel")), QString());  // an empty translation
  // With no entry for the message, the message itself comes back.
  EXPECT_EQ(TranslateMessage(QStringLiteral("German"), QStringLiteral("Next")), QStringLiteral("Next"));
  // No English.lng was written, so a missing file leaves the text as it is. The refused name on
  // the next line ends the same way.
  EXPECT_EQ(TranslateMessage(QStringLiteral("English"), QStringLiteral("Finish")), QStringLiteral("Finish"));
  EXPECT_EQ(TranslateMessage(QStringLiteral("../German"), QStringLiteral("Finish")), QStringLiteral("Finish"));
}

}  // namespace
}  // namespace vantora
