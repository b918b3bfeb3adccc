/*
 * Saves and reads window values through the data component, once into a registry-like database and
 * once into an INI file, and checks the stored text from outside. The fixture points the component
 * at a temporary database and counts its error events. A read falls back to the caller's default,
 * and the tests fix when that fallback also raises an event. The program folder is set as well,
 * because the INI file name is relative to it.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/ProgramFolder.h"
#include "components/Nuvisk_DataSave.h"
#include "config/RegistryConfigStore.h"

namespace vantora {
namespace {

class DataSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    SetProgramFolder(dir_.path());
    save_.DataStore.Section = QStringLiteral("MainWindow");
    save_.DataStore.Registry.SetPath(QStringLiteral("\\Software\\Keldor Vantora"));
    // The file lies in the temporary folder, so no real settings are touched and each test starts
    // without values.
    save_.DataStore.Registry.DatabaseFile = DatabasePath();
    // The handler checks that the component passes itself as the sender and counts the call; the
    // tests compare the running total.
    save_.OnError = [this](TNuvisk_DataSave* sender) {
      EXPECT_EQ(sender, &save_);
      ++errors_;
    };
  }
  void TearDown() override { SetProgramFolder(QString()); }

  QString DatabasePath() const { return dir_.filePath(QStringLiteral("registry.sqlite")); }

  QTemporaryDir dir_;
  TNuvisk_DataSave save_;
  int errors_ = 0;
};

TEST(NuviskRegistryPath, SlashesBecomeBackslashesWithOneLeadingSeparator) {
  TNuvisk_Registry registry;
  // A new object already has a placeholder path, so a caller has to set its own.
  EXPECT_EQ(registry.Path(), "\\Software\\Company\\Product");
  registry.SetPath(QStringLiteral("Software/Keldor Vantora"));
  EXPECT_EQ(registry.Path(), "\\Software\\Keldor Vantora");
  // A path that already starts with a separator does not get a second one.
  registry.SetPath(QStringLiteral("\\Software\\Keldor Vantora"));
  EXPECT_EQ(registry.Path(), "\\Software\\Keldor Vantora");
}

TEST_F(DataSaveTest, RegistryValuesAreTextsInTheSectionBelowThePath) {
  save_.WriteInt(QStringLiteral("Width"), -12);
  save_.WriteBool(QStringLiteral("Visible"), true);
  save_.WriteText(QStringLiteral("MainWindow"), QStringLiteral("MainWindow"));

  // The same database as the settings, below the same root.
  const RegistryConfigStore settings(DatabasePath());
  EXPECT_EQ(settings.ReadString(QStringLiteral("MainWindow\\Width"), {}), "-12");
  EXPECT_EQ(settings.ReadString(QStringLiteral("MainWindow\\Visible"), {}), "1");
  EXPECT_EQ(settings.ReadString(QStringLiteral("MainWindow\\MainWindow"), {}), "MainWindow");

  EXPECT_EQ(save_.ReadInt(QStringLiteral("Width"), 0), -12);
  EXPECT_TRUE(save_.ReadBool(QStringLiteral("Visible"), false));
  EXPECT_EQ(errors_, 0);
}

TEST_F(DataSaveTest, ReadsGivingTheirDefaultRaiseOnErrorButBooleansDoNot) {
  // The text is put there directly, since WriteInt could not produce an unreadable number. The
  // read then gives the default 655 and raises one event.
  RegistryConfigStore(DatabasePath()).WriteString(QStringLiteral("MainWindow\\Width"), QStringLiteral("70x"));
  EXPECT_EQ(save_.ReadInt(QStringLiteral("Width"), 655), 655);
  EXPECT_EQ(errors_, 1);
  EXPECT_EQ(save_.ReadText(QStringLiteral("Missing"), QStringLiteral("d")), "d");
  EXPECT_EQ(errors_, 2);
  EXPECT_TRUE(save_.ReadBool(QStringLiteral("Missing"), true));
  EXPECT_EQ(errors_, 2);
  // A stored value equal to the default is reported as well.
  save_.WriteInt(QStringLiteral("Height"), 310);
  // The event follows from the result being equal to the default, so a value of 310 that was found
  // counts like one that was missing. Callers cannot take the event as proof of a failure.
  EXPECT_EQ(save_.ReadInt(QStringLiteral("Height"), 310), 310);
  EXPECT_EQ(errors_, 3);
}

TEST_F(DataSaveTest, DisabledOrWithoutSectionNothingHappens) {
  save_.DataStore.Enabled = false;
  save_.WriteInt(QStringLiteral("Width"), 500);
  EXPECT_EQ(save_.ReadInt(QStringLiteral("Width"), 1), 1);
  // Switched off, the component ignores writes and answers with the default without an event.
  EXPECT_EQ(errors_, 0);

  save_.DataStore.Enabled = true;
  save_.DataStore.Section.clear();
  save_.WriteInt(QStringLiteral("Width"), 500);
  // An empty section blocks the call as well, but here the write and the read each raise an event.
  EXPECT_EQ(errors_, 1);
  EXPECT_EQ(save_.ReadInt(QStringLiteral("Width"), 1), 1);
  EXPECT_EQ(errors_, 2);

  // Neither write of 500 reached the database, so the reader's own default comes back.
  EXPECT_EQ(RegistryConfigStore(DatabasePath()).ReadString(QStringLiteral("MainWindow\\Width"), QStringLiteral("none")),
            "none");
}

TEST_F(DataSaveTest, IniTypeWritesTheSectionOfARealIniFile) {
  save_.DataStore.Datatype = TNuvisk_Datatype::sIniFile;
  // A bare file name is placed in the program folder, where the test opens it below.
  save_.DataStore.Inifile.IniFilename = QStringLiteral("window.ini");
  save_.WriteInt(QStringLiteral("MainWindowVantora_Main_Left"), 40);
  save_.WriteBool(QStringLiteral("MainWindowVantora_Main_Visible"), false);
  EXPECT_EQ(save_.ReadInt(QStringLiteral("MainWindowVantora_Main_Left"), 0), 40);
  // The default is true, so false can only come from the file, where it is stored as 0.
  EXPECT_FALSE(save_.ReadBool(QStringLiteral("MainWindowVantora_Main_Visible"), true));

  QFile ini(dir_.filePath(QStringLiteral("window.ini")));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly | QIODevice::Text));
  const QString text = QString::fromUtf8(ini.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("[MainWindow]")));
  EXPECT_TRUE(text.contains(QStringLiteral("MainWindowVantora_Main_Left=40")));
  EXPECT_TRUE(text.contains(QStringLiteral("MainWindowVantora_Main_Visible=0")));

  save_.DataStore.Inifile.IniFilename.clear();
  // Without a file name the read gives the default 7, although the file written before still holds
  // 40.
  EXPECT_EQ(save_.ReadInt(QStringLiteral("MainWindowVantora_Main_Left"), 7), 7);
}

}  // namespace
}  // namespace vantora
