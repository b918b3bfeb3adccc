// The broadcast settings dialog driven through its controls, offscreen:
// loading, presets and the country rule, the stream-type and customize
// rules, the summary, saving, cancelling, the folder chooser and the help link.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "settings/RelaySettingsStore.h"
#include "settings/RtmpSettingsStore.h"
#include "common/BroadcastFolder.h"
#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "dialogs/TVantora_broadcast.h"
#include "support/ScriptedPrompts.h"

namespace vantora {
namespace {

// Fixture that drives the real dialog through its child widgets, found by object name, against a
// settings store in a fresh temporary directory. Message boxes and folder choosers go to prompts_,
// and link openings go to the callback in Open, so nothing waits for a user. Tests prepare the
// store, call Open, change controls, click a button, then read the widgets, the store or the
// recorded prompts.
class BroadcastDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Set before the store is constructed, because the store is given no path of its own. TearDown
    // unsets it again, so the setting does not outlive the test.
    qputenv("VANTORA_CONFIG_DIR", dir_.path().toUtf8());
    SetProgramFolder(dir_.path() + QLatin1Char('/'));
    // Logging has to be on before Open, since the first test looks in the log file for the line
    // written when the window is created.
    SetLogEnabled(true);
    store_ = std::make_unique<RegistryConfigStore>();
  }
  void TearDown() override {
    // The dialog holds the store, the prompts and a callback that captures this fixture, so it
    // goes first. Declaring dialog_ as the last member gives the same order if the members are
    // destroyed without this call.
    dialog_.reset();
    SetLogEnabled(false);
    qunsetenv("VANTORA_CONFIG_DIR");
  }

  // Can be called again within a test to see what a newly opened dialog loads from the store. The
  // previous dialog is destroyed on assignment, so references returned earlier and widget pointers
  // obtained from C must not be used after a second call.
  TVantora_broadcast& Open(int source = 1) {
    // Stands in for the system's URL opener: it records the address and reports openResult_, which
    // a test sets to false to act out a link that cannot be opened.
    dialog_ = std::make_unique<TVantora_broadcast>(nullptr, *store_, prompts_, [this](const QUrl& url) {
      opened_.append(url);
      return openResult_;
    });
    // The source number must be in place before show(), because the title, the defaults and the
    // store keys all depend on it.
    dialog_->SourceNumber = source;
    dialog_->show();
    return *dialog_;
  }
  // Finds a control by both its type and its object name, so renaming a widget in the dialog
  // breaks the tests that use it. Asking for QWidget matches a control of whatever widget class,
  // which is how the enabled-state loops cover mixed controls.
  template <typename T>
  T* C(const char* name) {
    T* control = dialog_->findChild<T*>(QLatin1String(name));
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value. A missing control is therefore reported by name, but the null pointer still goes
    // back to the caller.
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  QComboBox* List(const char* name) { return C<QComboBox>(name); }
  QString Memo() { return C<QPlainTextEdit>("SummaryMemo")->toPlainText(); }
  // click() runs the connected slots before it returns, so the checks after Save() see the
  // finished result. It does nothing if the button is disabled.
  void Save() { C<QPushButton>("SaveButton")->click(); }
  // Source 1 is the default here and in Open. Stored and StoredInt below read source 1 in every
  // case, so tests that open source 2 have to build their keys with an explicit 2.
  QString Key(keys::Key k, int source = 1) { return keys::BroadcastKey(source, k); }
  // The marker separates a value that was never written from one stored as an empty string.
  // StoredInt uses -1 in the same way.
  QString Stored(keys::Key k) { return store_->ReadString(Key(k), QStringLiteral("<missing>")); }
  int StoredInt(keys::Key k) { return store_->ReadInteger(Key(k), -1); }

  QTemporaryDir dir_;
  std::unique_ptr<RegistryConfigStore> store_;
  test::ScriptedPrompts prompts_;
  // Addresses handed to the opener, in order of the clicks.
  QList<QUrl> opened_;
  bool openResult_ = true;
  std::unique_ptr<TVantora_broadcast> dialog_;
};

// Nothing is stored for source 2, so what appears here comes from the dialog's defaults. The
// second half saves without touching a control, which shows that defaults are written out as
// ordinary values.
TEST_F(BroadcastDialogTest, FreshSourceShowsItsDefaultsAndSavingStoresTheShownFrameSize) {
  TVantora_broadcast& d = Open(2);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Broadcast Settings - Media Source 2"));
  auto* pages = C<QTabWidget>("PageControl");
  ASSERT_EQ(pages->count(), 6);
  EXPECT_EQ(pages->currentIndex(), 0);
  // The doubled ampersand is Qt's escape for a literal one in a tab label. A single one would mark
  // a keyboard shortcut.
  EXPECT_EQ(pages->tabText(3), QStringLiteral("Image && Sound Settings"));
  // Of the six pages, only 0, 1 and 5 are visible. The hidden ones still count, so page indexes
  // used elsewhere in these tests include them.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(pages->isTabVisible(i), i < 2 || i == 5) << i;
  EXPECT_FALSE(d.Loading());

  EXPECT_EQ(List("PresetList")->currentText(), QStringLiteral("LAN, Cable Modem or xDSL (500 kbps)"));
  EXPECT_EQ(List("FrameSizeList")->currentText(), QStringLiteral("320x180"));
  EXPECT_EQ(List("VideoFormatList")->currentText(), QStringLiteral("PAL"));
  EXPECT_DOUBLE_EQ(C<QDoubleSpinBox>("FrameRateEdit")->value(), 25.0);
  EXPECT_FALSE(C<QCheckBox>("CustomizeCheck")->isChecked());
  // The first eight controls are locked because Customize is off, the folder edit and its label
  // because saving to a file is off.
  for (const char* name : {"StreamTypeList", "VideoCodecList", "AudioCodecList", "AudioFormatList", "VideoBitrateEdit",
                           "FrameSizeList", "QualityEdit", "FrameRateEdit", "FolderEdit", "FolderLabel"})
    EXPECT_FALSE(C<QWidget>(name)->isEnabled()) << name;
  EXPECT_EQ(List("VideoCodecList")->currentIndex(), 0);
  EXPECT_EQ(List("AudioFormatList")->currentText(), QStringLiteral("96 kbps, 44 kHz, stereo (A/V) CBR"));
  EXPECT_EQ(C<QSpinBox>("PortEdit")->value(), 80);
  EXPECT_EQ(C<QSpinBox>("MaxClientsEdit")->value(), 5);
  EXPECT_EQ(C<QLineEdit>("FolderEdit")->text(), EffectiveBroadcastFolder(QStringLiteral("C:\\")));
  EXPECT_EQ(C<QLineEdit>("TitleEdit")->text(), QStringLiteral("Broadcast powered by Keldor Vantora"));
  EXPECT_EQ(C<QLineEdit>("AuthorEdit")->text(), QStringLiteral("Keldor Vantora"));
  EXPECT_EQ(C<QLineEdit>("DescriptionEdit")->text(), QStringLiteral("Keldor Vantora Broadcast"));
  EXPECT_TRUE(Memo().startsWith(QStringLiteral("Codecs\nVideo: Windows Media Video 8\n")));
  EXPECT_TRUE(Memo().contains(QStringLiteral("Frame Size  :     320x180\n")));
  EXPECT_TRUE(Memo().endsWith(QStringLiteral("Broadcast port number  :    80")));

  Save();
  EXPECT_TRUE(d.Saved());
  EXPECT_FALSE(d.isVisible());
  // The frame size is stored twice, as its text and as its index in the list. Here 320x180 goes
  // with index 2, and both have to describe the same entry.
  EXPECT_EQ(store_->ReadString(Key(keys::VideoFrameSizeTXT, 2), {}), QStringLiteral("320x180"));
  EXPECT_EQ(store_->ReadInteger(Key(keys::VideoFrameSize, 2), -1), 2);
  EXPECT_EQ(store_->ReadInteger(Key(keys::AudioBitrate, 2), -1), 96);
  EXPECT_EQ(store_->ReadString(Key(keys::Author, 2), {}), QStringLiteral("Keldor Vantora"));
  // An empty field is written as an empty string and not skipped. Otherwise the read would return
  // the marker.
  EXPECT_EQ(store_->ReadString(Key(keys::Copyright, 2), QStringLiteral("<missing>")), QString());
  EXPECT_EQ(store_->ReadString(Key(keys::BroadcastFolder, 2), {}), EffectiveBroadcastFolder(QStringLiteral("C:\\")));

  QFile log(LogFilePath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("Inf - Creating Broadcasting Settings Window  ..."));
}

// The dialog is opened and loaded before the lock is taken, so only the save runs into it. BEGIN
// EXCLUSIVE on a second SQLite connection keeps the store from writing to the same file.
TEST_F(BroadcastDialogTest, SaveThatCannotBeWrittenKeepsTheDialogOpenAndSaysSo) {
  TVantora_broadcast& d = Open();
  // Another program holds the settings for writing.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(store_->FilePath().toUtf8().constData(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  Save();
  // The lock is released before the checks, so it cannot get in the way of what follows, including
  // the clean-up.
  sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(prompts_.errors.size(), 1);
  EXPECT_FALSE(d.Saved());
  EXPECT_TRUE(d.isVisible()) << "the user's values are still there to save again";
}

// Country 1 gives NTSC at 29.97, while 49 and no stored country give PAL at 25. Preset 0 brings
// its own 15 frames a second, so it shows Custom whichever of the two countries is stored.
TEST_F(BroadcastDialogTest, PresetChoiceFollowsTheCountryRuleUnlessItFixesARate) {
  struct Case {
    int country;  // 0: not stored
    int preset;
    const char* format;
    double rate;
  };
  for (const Case c : {Case{1, 3, "NTSC", 29.97}, Case{49, 3, "PAL", 25.0}, Case{0, 3, "PAL", 25.0},
                       Case{1, 0, "Custom", 15.0}, Case{49, 0, "Custom", 15.0}}) {
    // The store lives through the whole loop, so the case without a country has to delete the 49
    // left by the case before it.
    if (c.country) store_->WriteInteger(QString(keys::Country), c.country);
    else store_->DeleteSubTree(QString(keys::Country));
    Open();
    // Moves to another entry first, because a combo box does not signal a change when it is set to
    // the index it already has, and then the preset would not be applied. Case 3 goes by way of 0,
    // case 0 by way of 1.
    List("PresetList")->setCurrentIndex(c.preset == 0 ? 1 : 0);
    List("PresetList")->setCurrentIndex(c.preset);
    SCOPED_TRACE(testing::Message() << "country " << c.country << " preset " << c.preset);
    EXPECT_EQ(List("VideoFormatList")->currentText(), QString::fromLatin1(c.format));
    EXPECT_DOUBLE_EQ(C<QDoubleSpinBox>("FrameRateEdit")->value(), c.rate);
    EXPECT_TRUE(Memo().contains(QStringLiteral("Video Format :    ") + QString::fromLatin1(c.format)));
  }
}

TEST_F(BroadcastDialogTest, PresetWithQualityZeroShowsAndStoresTheBoxMinimum) {
  Open();
  List("PresetList")->setCurrentIndex(6);
  // A spin box clamps a value below its minimum, so the preset's 0 appears as 10. Save takes the
  // number from the box, so 10 is also what ends up in the store.
  EXPECT_EQ(C<QSpinBox>("QualityEdit")->value(), 10);
  EXPECT_EQ(List("FrameSizeList")->currentText(), QStringLiteral("320x240"));
  EXPECT_EQ(C<QSpinBox>("VideoBitrateEdit")->value(), 90);
  Save();
  EXPECT_EQ(StoredInt(keys::Quality), 10);
  EXPECT_EQ(StoredInt(keys::Preset), 6);
  // Format index 2 is Custom, the entry that goes with a preset fixing its own rate, here 15.
  EXPECT_EQ(StoredInt(keys::TVEncode), 2);
  EXPECT_DOUBLE_EQ(store_->ReadFloat(Key(keys::FrameRate), -1), 15.0);
}

// A stored name that is not in its list falls back to entry 0 without an error, and the next save
// replaces the stored name with the one shown. The video codec name is not stored at all and ends
// up the same way.
TEST_F(BroadcastDialogTest, NamesThisPlatformLacksSelectTheFirstEntries) {
  store_->WriteString(Key(keys::AudioCodecName), QStringLiteral("Windows Media Audio 9.2"));
  store_->WriteString(Key(keys::AudioCodecFormat), QStringLiteral("8 kbps, 11 kHz, mono CBR"));
  store_->WriteInteger(Key(keys::Preset), 42);  // not a preset: the default one is shown
  Open();
  EXPECT_EQ(List("PresetList")->currentIndex(), 9);
  EXPECT_EQ(List("VideoCodecList")->currentIndex(), 0);
  EXPECT_EQ(List("AudioCodecList")->currentIndex(), 0);
  EXPECT_EQ(List("AudioFormatList")->currentIndex(), 0);
  const QString firstFormat = List("AudioFormatList")->itemText(0);
  Save();
  EXPECT_EQ(Stored(keys::VideoCodecName), List("VideoCodecList")->itemText(0));
  EXPECT_EQ(Stored(keys::AudioCodecName), List("AudioCodecList")->itemText(0));
  EXPECT_EQ(Stored(keys::AudioCodecFormat), firstFormat);
  // The stored audio bitrate is the first word of the format's text: a format starting "96 kbps,
  // 44 kHz" gives 96.
  EXPECT_EQ(StoredInt(keys::AudioBitrate), firstFormat.section(QLatin1Char(' '), 0, 0).toInt());
}

// Puts an explicit value in the store for each setting, many of them unlike the defaults, then
// opens and saves with no edits. A setting that the dialog fails to load, or overwrites from
// preset 12, shows up as a difference after the save.
TEST_F(BroadcastDialogTest, StoredValuesWinOverThePresetAndSurviveOpenAndSave) {
  store_->WriteInteger(Key(keys::Preset), 12);
  store_->WriteBoolean(Key(keys::Customize), true);
  store_->WriteInteger(Key(keys::StreamType), 1);
  // Custom is needed for the stored 12.5 to make sense, as the other two formats go with 25 and
  // 29.97.
  store_->WriteInteger(Key(keys::TVEncode), 2);
  store_->WriteFloat(Key(keys::FrameRate), 12.5);
  store_->WriteInteger(Key(keys::VideoFrameSize), 6);
  store_->WriteString(Key(keys::VideoFrameSizeTXT), QStringLiteral("640x480"));
  store_->WriteInteger(Key(keys::VideoBitrate), 777);
  // Deliberately at odds with the 128 kbps format below, to show that the stored number is not
  // trusted on saving.
  store_->WriteInteger(Key(keys::AudioBitrate), 5);
  store_->WriteInteger(Key(keys::Quality), 55);
  store_->WriteString(Key(keys::VideoCodecName), QStringLiteral("Windows Media Video 7"));
  store_->WriteString(Key(keys::AudioCodecName), QStringLiteral("Windows Media Audio Version 1"));
  store_->WriteString(Key(keys::AudioCodecFormat), QStringLiteral("128 kbps, 44 kHz, stereo CBR"));
  store_->WriteInteger(Key(keys::BrodcastPort), 8080);
  store_->WriteInteger(Key(keys::MaxClients), 2);
  store_->WriteBoolean(Key(keys::SaveBrodcast), true);
  // Saving to a file is on, so Save checks this folder. The temporary directory exists and can be
  // written to, which lets the save go through.
  store_->WriteString(Key(keys::BroadcastFolder), dir_.path());
  store_->WriteBoolean(Key(keys::DisablePreview), true);
  store_->WriteString(Key(keys::Title), QStringLiteral("Evening news"));
  store_->WriteString(Key(keys::Author), QStringLiteral("Studio 4"));
  store_->WriteString(Key(keys::Copyright), QStringLiteral("(c) Studio 4"));
  store_->WriteString(Key(keys::Description), QStringLiteral("Local news"));

  TVantora_broadcast& d = Open();
  EXPECT_EQ(List("PresetList")->currentIndex(), 12);
  EXPECT_EQ(List("StreamTypeList")->currentText(), QStringLiteral("Video only"));
  EXPECT_EQ(List("VideoFormatList")->currentText(), QStringLiteral("Custom"));
  EXPECT_TRUE(C<QDoubleSpinBox>("FrameRateEdit")->isEnabled());
  EXPECT_DOUBLE_EQ(C<QDoubleSpinBox>("FrameRateEdit")->value(), 12.5);
  EXPECT_EQ(C<QSpinBox>("VideoBitrateEdit")->value(), 777);
  EXPECT_EQ(C<QSpinBox>("QualityEdit")->value(), 55);
  EXPECT_EQ(List("FrameSizeList")->currentText(), QStringLiteral("640x480"));
  EXPECT_EQ(List("VideoCodecList")->currentText(), QStringLiteral("Windows Media Video 7"));
  EXPECT_EQ(List("AudioCodecList")->currentText(), QStringLiteral("Windows Media Audio Version 1"));
  EXPECT_EQ(List("AudioFormatList")->currentText(), QStringLiteral("128 kbps, 44 kHz, stereo CBR"));
  EXPECT_TRUE(C<QWidget>("VideoCodecList")->isEnabled());
  // Video only locks the audio lists but does not clear them: the names are still shown above and
  // are written back unchanged below.
  EXPECT_FALSE(C<QWidget>("AudioCodecList")->isEnabled());
  EXPECT_TRUE(C<QWidget>("FolderEdit")->isEnabled());
  EXPECT_TRUE(C<QCheckBox>("DisablePreviewCheck")->isChecked());
  EXPECT_EQ(C<QLineEdit>("CopyrightEdit")->text(), QStringLiteral("(c) Studio 4"));
  EXPECT_TRUE(Memo().contains(QStringLiteral("Audio: None\n")));
  // With no audio in the stream the total is the video bitrate alone, 777, and the 128 of the
  // selected audio format is left out.
  EXPECT_TRUE(Memo().contains(QStringLiteral("Total Bitrate  :    777 Kbps\n")));

  Save();
  ASSERT_TRUE(d.Saved());
  EXPECT_EQ(StoredInt(keys::Preset), 12);
  // Read as text on purpose, to pin the spelling in which a boolean is stored.
  EXPECT_EQ(Stored(keys::Customize), QStringLiteral("TRUE"));
  EXPECT_EQ(StoredInt(keys::StreamType), 1);
  EXPECT_EQ(StoredInt(keys::TVEncode), 2);
  EXPECT_DOUBLE_EQ(store_->ReadFloat(Key(keys::FrameRate), -1), 12.5);
  EXPECT_EQ(StoredInt(keys::VideoFrameSize), 6);
  EXPECT_EQ(Stored(keys::VideoFrameSizeTXT), QStringLiteral("640x480"));
  EXPECT_EQ(StoredInt(keys::VideoBitrate), 777);
  EXPECT_EQ(StoredInt(keys::AudioBitrate), 128);  // recomputed from the format
  EXPECT_EQ(StoredInt(keys::Quality), 55);
  EXPECT_EQ(Stored(keys::VideoCodecName), QStringLiteral("Windows Media Video 7"));
  EXPECT_EQ(Stored(keys::AudioCodecName), QStringLiteral("Windows Media Audio Version 1"));
  EXPECT_EQ(Stored(keys::AudioCodecFormat), QStringLiteral("128 kbps, 44 kHz, stereo CBR"));
  EXPECT_EQ(StoredInt(keys::BrodcastPort), 8080);
  EXPECT_EQ(StoredInt(keys::MaxClients), 2);
  EXPECT_TRUE(store_->ReadBoolean(Key(keys::SaveBrodcast), false));
  EXPECT_EQ(Stored(keys::BroadcastFolder), dir_.path());
  EXPECT_TRUE(store_->ReadBoolean(Key(keys::DisablePreview), false));
  EXPECT_EQ(Stored(keys::Title), QStringLiteral("Evening news"));
  EXPECT_EQ(Stored(keys::Author), QStringLiteral("Studio 4"));
  EXPECT_EQ(Stored(keys::Copyright), QStringLiteral("(c) Studio 4"));
  EXPECT_EQ(Stored(keys::Description), QStringLiteral("Local news"));
}

// Runs once with the Cancel button and once with the window's close box. Both passes share one
// store, so the second also starts from a source without values.
TEST_F(BroadcastDialogTest, CancelAndTheCloseBoxWriteNothing) {
  for (const bool closeBox : {false, true}) {
    TVantora_broadcast& d = Open();
    List("PresetList")->setCurrentIndex(2);
    C<QSpinBox>("PortEdit")->setValue(9000);
    C<QLineEdit>("AuthorEdit")->setText(QStringLiteral("someone"));
    if (closeBox) d.close();
    else C<QPushButton>("CancelButton")->click();
    EXPECT_FALSE(d.Saved());
    EXPECT_FALSE(d.isVisible());
    // Asks for the whole list of values under the source and not just the three edited ones, so
    // defaults written merely by opening the dialog would be caught too.
    EXPECT_TRUE(store_->ListValues(keys::SourceKey(1)).isEmpty()) << closeBox;
  }
}

TEST_F(BroadcastDialogTest, AudioOnlyDisablesTheVideoControlsAndUncheckingCustomizeRestoresThePreset) {
  // Makes NTSC the format the preset restores, which can be told apart from the Custom chosen
  // further down.
  store_->WriteInteger(QString(keys::Country), 1);
  Open();
  auto* customize = C<QCheckBox>("CustomizeCheck");
  customize->setChecked(true);
  for (const char* name : {"StreamTypeList", "VideoCodecList", "AudioCodecList", "AudioFormatList", "VideoBitrateEdit",
                           "FrameSizeList", "QualityEdit", "FrameRateEdit"})
    EXPECT_TRUE(C<QWidget>(name)->isEnabled()) << name;

  C<QSpinBox>("VideoBitrateEdit")->setValue(999);
  EXPECT_TRUE(Memo().contains(QStringLiteral("Video Bitrate :    999 Kbps")));
  // Set to Custom before video is switched off, so that unchecking Customize has a changed format
  // to undo.
  List("VideoFormatList")->setCurrentIndex(2);
  List("StreamTypeList")->setCurrentIndex(2);
  for (const char* name : {"VideoCodecList", "VideoBitrateEdit", "FrameSizeList", "QualityEdit"})
    EXPECT_FALSE(C<QWidget>(name)->isEnabled()) << name;
  EXPECT_TRUE(C<QWidget>("AudioCodecList")->isEnabled());
  EXPECT_TRUE(C<QWidget>("AudioFormatList")->isEnabled());
  EXPECT_TRUE(Memo().contains(QStringLiteral("Video: None\n")));
  EXPECT_TRUE(Memo().contains(QStringLiteral("Video Bitrate :    None\n")));
  // Audio only counts just the audio format's 96, although the locked bitrate box was set to 999.
  EXPECT_TRUE(Memo().contains(QStringLiteral("Total Bitrate  :    96 Kbps\n")));

  List("AudioCodecList")->setCurrentIndex(1);
  // Choosing another codec puts the format list on its first entry, so the format shown always
  // belongs to a fresh selection.
  EXPECT_EQ(List("AudioFormatList")->currentIndex(), 0);
  EXPECT_TRUE(Memo().contains(QStringLiteral("Audio: Windows Media Audio Version 1\n")));

  // Unchecking applies the current preset again and drops the edits made above: the bitrate goes
  // from 999 to 404, the format from Custom to NTSC, and the stream type and audio codec return to
  // entry 0.
  customize->setChecked(false);
  EXPECT_EQ(List("StreamTypeList")->currentIndex(), 0);
  EXPECT_EQ(C<QSpinBox>("VideoBitrateEdit")->value(), 404);
  EXPECT_EQ(List("VideoFormatList")->currentText(), QStringLiteral("NTSC"));
  EXPECT_EQ(List("AudioCodecList")->currentIndex(), 0);
  // This is the preset's own size. The untouched source in the first test opens with 320x180
  // instead, so applying the preset and loading a fresh source differ here.
  EXPECT_EQ(List("FrameSizeList")->currentText(), QStringLiteral("320x240"));
  for (const char* name : {"StreamTypeList", "VideoCodecList", "AudioCodecList", "AudioFormatList", "VideoBitrateEdit",
                           "FrameSizeList", "QualityEdit", "FrameRateEdit"})
    EXPECT_FALSE(C<QWidget>(name)->isEnabled()) << name;
}

TEST_F(BroadcastDialogTest, SummaryFollowsPortAndClients) {
  Open();
  C<QSpinBox>("PortEdit")->setValue(8081);
  C<QSpinBox>("MaxClientsEdit")->setValue(50);
  // These two lines close the summary with no line break after the last, which is why endsWith can
  // match them exactly.
  EXPECT_TRUE(Memo().endsWith(QStringLiteral("Maximum no. of clients :    50\nBroadcast port number  :    8081")));
  // The limit is 50 clients. The box clamps 51 without a message, unlike the port boxes, which
  // keep a number that is too high.
  C<QSpinBox>("MaxClientsEdit")->setValue(51);
  EXPECT_EQ(C<QSpinBox>("MaxClientsEdit")->value(), 50);
}

TEST_F(BroadcastDialogTest, FolderChooserAndSaveToFileRule) {
  Open();
  C<QCheckBox>("SaveToFileCheck")->setChecked(true);
  EXPECT_TRUE(C<QWidget>("FolderLabel")->isEnabled());
  EXPECT_TRUE(C<QWidget>("FolderEdit")->isEnabled());
  const QString before = C<QLineEdit>("FolderEdit")->text();
  // The test only names this folder and does not create it, and Save below still stores it with
  // saving to a file switched on.
  const QString chosen = dir_.filePath(QStringLiteral("broadcasts"));
  // The answers are used in order, one for each click. The empty one is a cancelled chooser, which
  // must leave the edit as it was.
  prompts_.fileAnswers.push_back(std::nullopt);
  prompts_.fileAnswers.push_back(chosen);
  C<QToolButton>("FolderButton")->click();
  EXPECT_EQ(C<QLineEdit>("FolderEdit")->text(), before);
  C<QToolButton>("FolderButton")->click();
  EXPECT_EQ(C<QLineEdit>("FolderEdit")->text(), chosen);
  ASSERT_EQ(prompts_.folderDialogs.size(), 2);
  // The record joins the chooser's title and its starting folder with a bar, so this also proves
  // that the chooser starts from the folder now in the edit.
  EXPECT_EQ(prompts_.folderDialogs.at(0), QStringLiteral("Choose the path for saving capture files :|") + before);
  Save();
  EXPECT_EQ(Stored(keys::BroadcastFolder), chosen);
  EXPECT_TRUE(store_->ReadBoolean(Key(keys::SaveBrodcast), false));
}

// Checked where it is chosen: saving into a folder where no file can be
// made is refused with the reason; with saving off the folder is not used.
TEST_F(BroadcastDialogTest, ASaveFolderWhereNoFileCanBeMadeIsRefusedWithItsReason) {
  TVantora_broadcast& d = Open();
  C<QCheckBox>("SaveToFileCheck")->setChecked(true);
  // On Linux no ordinary file can be created in /proc, not even by root, so the refusal does not
  // depend on which user runs the tests. The attempt fails with the system's "No such file or
  // directory", which the message passes on.
  C<QLineEdit>("FolderEdit")->setText(QStringLiteral("/proc"));
  Save();
  EXPECT_EQ(prompts_.errors,
            QStringList{QStringLiteral("Files cannot be saved in the folder /proc: No such file or directory.")});
  EXPECT_FALSE(d.Saved());
  // The refusal brings the page with the folder edit to the front, so the user sees what has to
  // change.
  EXPECT_EQ(C<QTabWidget>("PageControl")->currentIndex(), 1);
  EXPECT_EQ(Stored(keys::BroadcastFolder), QStringLiteral("<missing>"));

  // The edit still holds /proc. Only the check box changes, and the same dialog then saves with no
  // second error.
  C<QCheckBox>("SaveToFileCheck")->setChecked(false);
  Save();
  EXPECT_TRUE(d.Saved());
  EXPECT_EQ(prompts_.errors.size(), 1);
}

// A plain spin box would cut 70000 to 7000 while it is typed: both port
// boxes keep it and Save says why it is no port, on the box's page.
TEST_F(BroadcastDialogTest, APortAboveTheHighestStaysAsTypedAndIsRefusedWithTheRange) {
  const std::pair<const char*, const char*> boxes[] = {{"PortEdit", "Advanced Settings"}, {"RelayPortEdit", "Relay"}};
  for (const auto& [name, tab] : boxes) {
    SCOPED_TRACE(name);
    // Emptied for each box, because the comparison below expects exactly one message.
    prompts_.errors.clear();
    TVantora_broadcast& d = Open();
    auto* pages = C<QTabWidget>("PageControl");
    // The relay needs a server and a password before it can be saved, so both are filled in to
    // leave the port as the only thing to refuse.
    if (QLatin1String(name) == QLatin1String("RelayPortEdit")) {
      C<QCheckBox>("RelayCheck")->setChecked(true);
      C<QLineEdit>("RelayServerEdit")->setText(QStringLiteral("icecast.example"));
      C<QLineEdit>("RelayPasswordEdit")->setText(QStringLiteral("hackme"));
    }
    QSpinBox* port = C<QSpinBox>(name);
    // Selecting the old number makes the typed digits replace it. Typing key by key matters, since
    // setValue would bypass the validation of each keystroke.
    port->selectAll();
    QTest::keyClicks(port, QStringLiteral("70000"));
    EXPECT_EQ(port->text(), QStringLiteral("70000"));
    Save();
    EXPECT_EQ(prompts_.errors,
              QStringList{QStringLiteral("Port 70000 is out of range: a port is a number from 1 to 65535.")});
    EXPECT_FALSE(d.Saved());
    // Compared by the tab's text and not its index, as each box sits on a different page.
    EXPECT_EQ(pages->tabText(pages->currentIndex()), QString::fromLatin1(tab));
    port->selectAll();
    QTest::keyClicks(port, QStringLiteral("65535"));
    Save();
    EXPECT_TRUE(d.Saved());
  }
  // Both passes work on source 1. The second dialog loads the broadcast port saved by the first
  // and writes it back, so both ports are at the upper limit in the end.
  EXPECT_EQ(StoredInt(keys::BrodcastPort), 65535);
  EXPECT_EQ(ReadRelaySettings(*store_, 1).port, 65535);
}

// Zero is the value shown before a split limit is set. The two limits are independent settings,
// here 30 minutes and 700 megabytes.
TEST_F(BroadcastDialogTest, SplittingFollowsTheSaveToFileRuleAndIsStoredAndShownAgain) {
  Open();
  C<QCheckBox>("SaveToFileCheck")->setChecked(false);
  EXPECT_FALSE(C<QWidget>("SplitMinutesEdit")->isEnabled());
  EXPECT_FALSE(C<QWidget>("SplitMegabytesEdit")->isEnabled());
  C<QCheckBox>("SaveToFileCheck")->setChecked(true);
  EXPECT_TRUE(C<QWidget>("SplitMinutesEdit")->isEnabled());
  EXPECT_EQ(C<QSpinBox>("SplitMinutesEdit")->value(), 0);
  C<QSpinBox>("SplitMinutesEdit")->setValue(30);
  C<QSpinBox>("SplitMegabytesEdit")->setValue(700);
  Save();
  EXPECT_EQ(StoredInt(keys::SplitMinutes), 30);
  EXPECT_EQ(StoredInt(keys::SplitMegabytes), 700);
  // A new dialog is needed for this check, since the old one would simply still show what was
  // entered.
  Open();
  EXPECT_EQ(C<QSpinBox>("SplitMinutesEdit")->value(), 30);
  EXPECT_EQ(C<QSpinBox>("SplitMegabytesEdit")->value(), 700);
}

TEST_F(BroadcastDialogTest, HelpLinkOpensTheHelpPage) {
  TVantora_broadcast& d = Open();
  EXPECT_TRUE(C<QLabel>("HelpLink")->text().contains(
      QStringLiteral("For more details how to configure the broadcast settings, please click here.")));
  // Calls the handler directly rather than clicking the label, so the label's text is checked
  // separately above.
  d.HelpLinkClick();
  ASSERT_EQ(opened_.size(), 1);
  EXPECT_EQ(opened_.at(0), TVantora_broadcast::HelpUrl());
  EXPECT_TRUE(prompts_.errors.isEmpty());
  // An opener that reports failure has to produce an error message; the successful call before it
  // produced none.
  openResult_ = false;
  d.HelpLinkClick();
  EXPECT_EQ(prompts_.errors.size(), 1);
}

// The relay tab: an incomplete relay is refused with the dialog left open
// and nothing written; a complete one is stored below the source, and the
// password never shows in clear.
TEST_F(BroadcastDialogTest, RelayTabRefusesAnIncompleteRelayAndStoresAComplete) {
  Open(2);
  auto* tabs = C<QTabWidget>("PageControl");
  auto* page = C<QWidget>("RelayPage");
  EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(page)));
  // The default mount carries the source number, so two sources do not start out with the same
  // one.
  EXPECT_EQ(C<QLineEdit>("RelayMountEdit")->text(), QStringLiteral("/vantora-2.webm"));
  EXPECT_EQ(C<QLineEdit>("RelayUserEdit")->text(), QStringLiteral("source"));
  EXPECT_FALSE(C<QLineEdit>("RelayServerEdit")->isEnabled());

  C<QCheckBox>("RelayCheck")->setChecked(true);
  C<QLineEdit>("RelayServerEdit")->setText(QStringLiteral("icecast.example"));
  // The server is given but the password is not, so the message has to name the password.
  Save();
  ASSERT_EQ(prompts_.errors.size(), 1);
  EXPECT_TRUE(prompts_.errors[0].contains(QStringLiteral("password")));
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(tabs->currentWidget(), page);
  EXPECT_FALSE(store_->ReadBoolean(keys::SourceKey(2) + keys::RelayEnabled, false));

  auto* password = C<QLineEdit>("RelayPasswordEdit");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  password->setText(QStringLiteral("hackme"));
  Save();
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_TRUE(store_->ReadBoolean(keys::SourceKey(2) + keys::RelayEnabled, false));
  EXPECT_EQ(store_->ReadString(keys::SourceKey(2) + keys::RelayServer, QString()), QStringLiteral("icecast.example"));
  // Read back through the settings reader rather than a raw key, so the test does not depend on
  // the form in which the password is stored.
  EXPECT_EQ(ReadRelaySettings(*store_, 2).password, QStringLiteral("hackme"));

  Open(2);
  EXPECT_TRUE(C<QLineEdit>("RelayServerEdit")->isEnabled());
  EXPECT_EQ(C<QLineEdit>("RelayPasswordEdit")->echoMode(), QLineEdit::Password);
}

// The RTMP push beside the relay: an address that is no rtmp:// URL is
// refused with the dialog left open; a complete push is stored with its key
// below the source's secrets, and the key never shows in clear.
TEST_F(BroadcastDialogTest, RtmpPushRefusesAWrongAddressAndStoresTheKeyAsASecret) {
  Open(2);
  EXPECT_FALSE(C<QLineEdit>("RtmpServerEdit")->isEnabled());
  auto* key = C<QLineEdit>("RtmpKeyEdit");
  EXPECT_EQ(key->echoMode(), QLineEdit::Password);

  C<QCheckBox>("RtmpCheck")->setChecked(true);
  C<QLineEdit>("RtmpServerEdit")->setText(QStringLiteral("http://live.example/app"));
  key->setText(QStringLiteral("live_1234_abcd"));
  Save();
  ASSERT_EQ(prompts_.errors.size(), 1);
  EXPECT_TRUE(prompts_.errors[0].contains(QStringLiteral("rtmp://")));
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(C<QTabWidget>("PageControl")->currentWidget(), C<QWidget>("RelayPage"));
  EXPECT_FALSE(store_->ReadBoolean(keys::SourceKey(2) + keys::RtmpEnabled, false));

  // Only the address is corrected. The check box and the key survive the refusal, so the second
  // save needs nothing else.
  C<QLineEdit>("RtmpServerEdit")->setText(QStringLiteral("rtmp://live.example/app"));
  Save();
  EXPECT_FALSE(dialog_->isVisible());
  const RtmpSettings saved = ReadRtmpSettings(*store_, 2);
  EXPECT_TRUE(saved.enabled);
  EXPECT_EQ(saved.server, QStringLiteral("rtmp://live.example/app"));
  EXPECT_EQ(saved.streamKey, QStringLiteral("live_1234_abcd"));
  // Compares each value listed under the session key with the stream key. The reader above
  // returned the key, so it is stored, but it must not turn up as plain text among these values.
  for (const QString& path : store_->ListValues(keys::Session))
    EXPECT_NE(store_->ReadString(path, QString()), saved.streamKey) << path.toStdString();
}

}  // namespace
}  // namespace vantora
