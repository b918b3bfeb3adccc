// The wizard's page machine and what "Finish" stores for a media file and a
// webcam: validation, skipped pages, cancelling, refused closing, ports, the
// country, the source count and fresh choices at every opening.

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <QRegularExpression>

#include "common/MediaFileFilters.h"
#include "presets/StreamingPresets.h"
#include "dialogs/WizardFixture.h"
#include "source/MediaFileSource.h"

namespace vantora::test {
namespace {

using Wizard = WizardFixture;

// Follows a media file from the first page to the store. The device pages are left out on the way,
// and the loop at the end makes sure that none of their values were written either.
TEST_F(Wizard, MediaFileJumpsToBroadcastPageAndStoresOnlyTheFileAndBroadcastValues) {
  const QString file = dir_.filePath(QStringLiteral("clip.avi"));
  // The temporary object closes the file at the end of the statement and leaves an empty file
  // behind, which is enough while no media check is set.
  QFile(file).open(QIODevice::WriteOnly);
  Open();
  EXPECT_EQ(wizard_->windowTitle(), QStringLiteral("Keldor Vantora Configuration Wizard"));
  // isHidden() looks at the button's own state, whereas isVisible() would also depend on its
  // parents.
  EXPECT_TRUE(C<QPushButton>("btnBack")->isHidden());
  Next();
  ASSERT_EQ(Page(), TVantora_Wizard::pgSourceType);
  EXPECT_TRUE(C<QLineEdit>("FilenameEdit1")->isHidden());
  Check("RadioButton2");
  EXPECT_FALSE(C<QLineEdit>("FilenameEdit1")->isHidden());

  C<QLineEdit>("FilenameEdit1")->setText(dir_.filePath(QStringLiteral("missing.avi")));
  Next();
  EXPECT_EQ(Page(), TVantora_Wizard::pgSourceType);
  // Comparing the whole list also shows that the missing file caused one message and no more.
  EXPECT_EQ(prompts_.messages, QStringList{QStringLiteral("Please choose a valid media source file.")});

  // A path pasted with blanks around it is checked and stored trimmed.
  C<QLineEdit>("FilenameEdit1")->setText(QStringLiteral("  ") + file + QStringLiteral(" "));
  Next();
  // The next page is already the broadcast page: a media file needs neither a device type nor
  // devices.
  ASSERT_EQ(Page(), TVantora_Wizard::pgBroadcast);
  EXPECT_EQ(C<QComboBox>("ComboBox9")->currentText(), QStringLiteral("LAN, Cable Modem or xDSL (500 kbps)"));
  C<QLineEdit>("Edit2")->setText(QStringLiteral("My show"));
  Next();
  ASSERT_EQ(Page(), TVantora_Wizard::pgCompleted);
  EXPECT_FALSE(C<QPushButton>("btnNext")->isEnabled());
  EXPECT_EQ(C<QPushButton>("btnCancel")->text(), QStringLiteral("Finish"));
  Cancel();
  ASSERT_TRUE(wizard_->Finished());

  // 1 stands for a media file; a capture device stores 0.
  EXPECT_EQ(Int(keys::MediaSourceType), 1);
  EXPECT_EQ(Text(keys::MediaSourceFile), file);
  EXPECT_EQ(Int(keys::BroadcastPreset), DefaultPreset);
  EXPECT_EQ(Text(keys::BroadcastTitle), QStringLiteral("My show"));
  // Port 80 comes from the box's starting value, as no source has a port yet and the scripted
  // probe calls it free.
  EXPECT_EQ(Int(keys::BroadcastPort), 80);
  EXPECT_EQ(Text(keys::BroadcastFolderPath), ProgramFolder() + QStringLiteral("Capture/Video"));
  EXPECT_EQ(store_->ReadInteger(keys::Country, -1), 1);
  EXPECT_EQ(store_->ReadInteger(keys::MediaSourceCount, -1), 1);
  // Lists everything below the source's key, so a device value added to this path by mistake would
  // be found without being named here.
  for (const QString& path : store_->ListValues(keys::SourceKey(1))) {
    const bool allowed = path.endsWith(QLatin1String("\\MediaSourceType")) ||
                         path.endsWith(QLatin1String("\\MediaSourceFile")) ||
                         path.contains(QLatin1String("\\BroadcastSettings\\"), Qt::CaseInsensitive);
    EXPECT_TRUE(allowed) << path.toStdString();
  }
}

// Checks the full set of values a webcam leaves behind, including encoder values that must be
// absent and not merely false.
TEST_F(Wizard, WebcamSkipsCardPageBothWaysAndStoresItsDevices) {
  ownAudio_.insert(QStringLiteral("vantora:virtual/test-camera"));
  // The mixer bears the name of the audio device, so its inputs belong to the device the wizard
  // preselects.
  mixer_.mixers = {{"Vantora Test Tone", {{"Capture", {"Mic", "Wave", "Line"}}}}};
  Open();
  ToDeviceChoice("RadioButton6");
  ASSERT_EQ(Page(), TVantora_Wizard::pgDevices);
  // Back passes over the card page too. The device type is still checked, so the next click goes
  // forward without a new choice.
  Back();
  EXPECT_EQ(Page(), TVantora_Wizard::pgDeviceType);
  Next();
  ASSERT_EQ(Page(), TVantora_Wizard::pgDevices);
  // The suggested name is made from the source number, here 1.
  EXPECT_EQ(C<QLineEdit>("Edit1")->text(), QStringLiteral("Capture Device 1"));
  C<QLineEdit>("Edit1")->setText(QStringLiteral("Desk camera"));
  FinishFromDevices();

  EXPECT_EQ(Int(keys::MediaSourceType), 0);
  EXPECT_TRUE(Bool(keys::IsConfigured));
  EXPECT_FALSE(Bool(keys::VMR));
  EXPECT_FALSE(Bool(keys::Overlay));
  EXPECT_TRUE(Bool(keys::MpegDisabled));
  EXPECT_TRUE(Bool(keys::AudioPinRendering));  // the camera's own audio pin
  EXPECT_FALSE(Bool(keys::DirectXSound));
  EXPECT_FALSE(Bool(keys::StreamRenderAudio));
  EXPECT_FALSE(Bool(keys::RenderAudioClock));
  EXPECT_EQ(Text(keys::VideoCaptureDeviceName), QStringLiteral("Vantora Test Camera"));
  EXPECT_EQ(Text(keys::VideoCaptureDeviceID), QStringLiteral("vantora:virtual/test-camera"));
  // A position in the device list, counted from 0; the test without devices shows -1.
  EXPECT_EQ(Int(keys::AudioCapture), 0);
  EXPECT_EQ(Text(keys::AudioCaptureName), QStringLiteral("Vantora Test Tone"));
  EXPECT_EQ(Int(keys::StreamRendering), 0);
  EXPECT_EQ(Text(keys::DeviceName), QStringLiteral("Desk camera"));
  EXPECT_EQ(Int(keys::PlaybackSoundInput), 2);  // the own audio pin picks "Wave"
  EXPECT_EQ(Int(keys::TVCardType), 0);
  // Stored() is used because Bool() and Int() could not tell a missing value from a wrong one.
  EXPECT_FALSE(Stored(keys::MPEGType));
  EXPECT_FALSE(Stored(keys::ForcePreview));
  EXPECT_FALSE(Stored(keys::AudioClock));
}

// Each case names a device type, whether a Vista record is present, and the expected pair of
// renderer flags. At most one of the two is set.
TEST_F(Wizard, GraphicCardsStoreVmrAndVistaRecordForcesItForEveryCaptureDevice) {
  struct Case {
    const char* radio;
    bool vista;
    bool vmr, overlay;
  };
  // RadioButton3 appears twice: it stores Overlay without the record and VMR with it. RadioButton6
  // stores neither in the webcam test, but VMR here, so the record overrules the device type.
  const Case cases[] = {{"RadioButton4", false, true, false},
                        {"RadioButton5", false, true, false},
                        {"RadioButton3", false, false, true},
                        {"RadioButton3", true, true, false},
                        {"RadioButton6", true, true, false}};
  for (const Case& c : cases) {
    // Version 6.0 on the NT platform is the Vista record; without a value the wizard knows no
    // version.
    os_ = c.vista ? std::optional<OsVersionRecord>(OsVersionRecord{OsPlatform::WindowsNT, 6, 0, 6000, {}})
                  : std::nullopt;
    Open();
    ToDeviceChoice(c.radio);
    // Graphic and TV cards stop at the model page first, while a webcam is already on the devices
    // page.
    if (Page() == TVantora_Wizard::pgCardModel) Next();
    FinishFromDevices();
    // The store is kept between cases, so each Finish has to overwrite both flags, the false one
    // included.
    EXPECT_EQ(Bool(keys::VMR), c.vmr) << c.radio << c.vista;
    EXPECT_EQ(Bool(keys::Overlay), c.overlay) << c.radio << c.vista;
    EXPECT_TRUE(Bool(keys::MpegDisabled));
  }
}

// Pressing Next without a choice is tried on both pages that demand one. Each time the page stays,
// Back stays available and one message is added.
TEST_F(Wizard, ValidationMessagesKeepThePage) {
  Open();
  // The first click leaves the welcome page; the second is the one refused.
  Next();
  Next();
  EXPECT_EQ(Page(), TVantora_Wizard::pgSourceType);
  EXPECT_FALSE(C<QPushButton>("btnBack")->isHidden()) << "the message does not take \"< Back\" away";
  Check("RadioButton1");
  Next();
  Next();
  EXPECT_EQ(Page(), TVantora_Wizard::pgDeviceType);
  EXPECT_FALSE(C<QPushButton>("btnBack")->isHidden());
  // The whole list is compared, so a message shown twice or in the other order fails.
  EXPECT_EQ(prompts_.messages,
            (QStringList{QStringLiteral("Please choose the media source type that you want to use for broadcasting."),
                         QStringLiteral("Please choose the type of the Video Capture Device that you want to use for "
                                        "broadcasting.")}));
}

// Cancelling takes two steps: the first press leads to a page of its own, the second closes the
// wizard. In between, Back offers a fresh start.
TEST_F(Wizard, CancelThenFinishWritesNothingAndBackFromCancelledReturnsToWelcome) {
  Open();
  ToDeviceChoice("RadioButton6");
  Cancel();
  ASSERT_EQ(Page(), TVantora_Wizard::pgCancelled);
  EXPECT_FALSE(C<QPushButton>("btnNext")->isEnabled());
  EXPECT_EQ(C<QPushButton>("btnCancel")->text(), QStringLiteral("Finish"));
  // Back does not return to the devices page that was left but to the beginning, and the buttons
  // get their first captions and states again.
  Back();
  EXPECT_EQ(Page(), TVantora_Wizard::pgWelcome);
  EXPECT_TRUE(C<QPushButton>("btnNext")->isEnabled());
  EXPECT_EQ(C<QPushButton>("btnCancel")->text(), QStringLiteral("Cancel"));
  EXPECT_TRUE(C<QPushButton>("btnBack")->isHidden());

  // The first press opens the cancelled page, where the same button reads "Finish" and the second
  // press closes the window.
  Cancel();
  Cancel();
  EXPECT_FALSE(wizard_->isVisible());
  EXPECT_FALSE(wizard_->Finished());
  EXPECT_TRUE(store_->ListValues(keys::Session).isEmpty());
  // The country is looked up by itself, since Finish writes it apart from the source's values.
  EXPECT_FALSE(store_->ReadString(keys::Country, {}).size());
}

// Closing the window and Escape both have to act like the Cancel button, so a half-filled wizard
// does not vanish at one stroke.
TEST_F(Wizard, ClosingIsRefusedOnWorkingPagesAndEscapePressesCancel) {
  Open();
  Next();
  // The refused close still has an effect: it turns to the cancelled page, from which the next
  // close is accepted.
  EXPECT_FALSE(wizard_->close());
  EXPECT_TRUE(wizard_->isVisible());
  EXPECT_EQ(Page(), TVantora_Wizard::pgCancelled);
  EXPECT_TRUE(wizard_->close());
  EXPECT_FALSE(wizard_->Finished());

  Open();
  wizard_->reject();  // what Escape does
  EXPECT_EQ(Page(), TVantora_Wizard::pgCancelled);
  EXPECT_TRUE(store_->ListValues(keys::Session).isEmpty());
}

// The scripted probe calls both ports free, so 80 and 81 are passed over only because sources 1
// and 3 have them stored.
TEST_F(Wizard, PortBoxStartsAtTheFirstFreePortAndFindFreePortSkipsLowPorts) {
  store_->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), 80);
  store_->WriteInteger(keys::BroadcastKey(3, keys::BrodcastPort), 81);
  Open(2);
  QSpinBox* port = C<QSpinBox>("SpinEdit1");
  // Source 2 starts at 82, so ports of sources with higher numbers count as well.
  EXPECT_EQ(port->value(), 82);
  // The search does not take 5, although the probe would allow it; it begins at 10.
  port->setValue(5);
  C<QPushButton>("Button2")->click();
  EXPECT_EQ(port->value(), 10);
}

// The same file is offered through the chooser and then typed in, since the typed path does not
// pass the chooser's check.
TEST_F(Wizard, AFileThatIsNoMediaIsRefusedWithTheReasonWhenChosenAndOnNext) {
  // Set before Open(), which copies the check into the services. This is the media source's own
  // check, not a scripted one.
  mediaFileProblem_ = MediaFileSource::FileProblem;
  const QString text = dir_.filePath(QStringLiteral("notes.mp4"));
  QFile notes(text);
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  // Gives 200 lines of 29 characters, 5800 bytes of plain text behind a media extension.
  for (int i = 0; i < 200; ++i) notes.write("These are notes, not a film.\n");
  // Closed first, so the whole text is on disk when the check reads it.
  notes.close();
  Open();
  Next();
  Check("RadioButton2");
  // Queued before the click, because the dialog takes its answer while the click is being handled.
  prompts_.fileAnswers.push_back(text);
  C<QPushButton>("FileBrowse")->click();
  EXPECT_TRUE(C<QLineEdit>("FilenameEdit1")->text().isEmpty()) << "the file is refused when chosen";
  // Must stop the test if no error came, as the next line reads the first entry.
  ASSERT_EQ(prompts_.errors.size(), 1);
  EXPECT_TRUE(prompts_.errors[0].contains(QLatin1String("The media type of this file is not recognized.")))
      << prompts_.errors[0].toStdString();
  // Typed in instead: refused on "Next >" for the same reason.
  C<QLineEdit>("FilenameEdit1")->setText(text);
  Next();
  EXPECT_EQ(Page(), TVantora_Wizard::pgSourceType);
  ASSERT_EQ(prompts_.errors.size(), 2);
  EXPECT_TRUE(prompts_.errors[1].contains(QLatin1String("The media type of this file is not recognized.")));
}

// A port the user may not open is a question, not a refusal: No keeps the page, Yes goes on.
TEST_F(Wizard, PrivilegedPortIsAskedAboutBeforeFinish) {
  privilegedBelow_ = 1024;
  const QString file = dir_.filePath(QStringLiteral("clip.mp3"));
  QFile(file).open(QIODevice::WriteOnly);
  Open();
  // The low limit must be set before Open(), which picks this value. The offer jumps from 80 to
  // 8080 instead of trying 81, which would be refused as well.
  EXPECT_EQ(C<QSpinBox>("SpinEdit1")->value(), 8080) << "a user who may not open port 80 is offered 8080";
  Next();
  Check("RadioButton2");
  C<QLineEdit>("FilenameEdit1")->setText(file);
  Next();
  ASSERT_EQ(Page(), TVantora_Wizard::pgBroadcast);
  C<QSpinBox>("SpinEdit1")->setValue(80);
  Next();  // unanswered: No
  EXPECT_EQ(Page(), TVantora_Wizard::pgBroadcast);
  ASSERT_EQ(prompts_.confirmations.size(), 1);
  EXPECT_TRUE(prompts_.confirmations.front().contains(QLatin1String("Port 80")));
  // One answer serves one question. Pressing Next again asks anew and now goes on.
  prompts_.confirmAnswers.push_back(true);
  Next();
  EXPECT_EQ(Page(), TVantora_Wizard::pgCompleted);

  Back();
  C<QSpinBox>("SpinEdit1")->setValue(8080);
  Next();
  EXPECT_EQ(Page(), TVantora_Wizard::pgCompleted);
  // Two questions in all, the No and the Yes; port 8080 added none.
  EXPECT_EQ(prompts_.confirmations.size(), 2);
}

// An ordinary spin box would drop the last digit of 70000 and quietly keep 7000. Here the text has
// to survive until Next can refuse it with the range.
TEST_F(Wizard, APortAboveTheHighestStaysAsTypedAndIsRefusedWithTheRange) {
  const QString file = dir_.filePath(QStringLiteral("clip.mp3"));
  QFile(file).open(QIODevice::WriteOnly);
  Open();
  Next();
  Check("RadioButton2");
  C<QLineEdit>("FilenameEdit1")->setText(file);
  Next();
  ASSERT_EQ(Page(), TVantora_Wizard::pgBroadcast);
  QSpinBox* port = C<QSpinBox>("SpinEdit1");
  // Typed as a user would, with the old number selected so that the keys replace it. setValue()
  // would not exercise the checking of typed text.
  port->selectAll();
  QTest::keyClicks(port, QStringLiteral("70000"));
  EXPECT_EQ(port->text(), QStringLiteral("70000")) << "not cut to 7000";
  Next();
  EXPECT_EQ(Page(), TVantora_Wizard::pgBroadcast);
  EXPECT_EQ(prompts_.errors,
            QStringList{QStringLiteral("Port 70000 is out of range: a port is a number from 1 to 65535.")});
  // The arrows stay within the ports.
  port->setValue(65535);
  // Allowing larger numbers to be typed must not let the arrows go beyond 65535.
  port->stepUp();
  EXPECT_EQ(port->value(), 65535);
  port->selectAll();
  QTest::keyClicks(port, QStringLiteral("8081"));
  Next();
  ASSERT_EQ(Page(), TVantora_Wizard::pgCompleted);
  Cancel();
  ASSERT_TRUE(wizard_->Finished());
  // The stored port is the corrected one, so the refused 70000 left nothing behind.
  EXPECT_EQ(Int(keys::BroadcastPort), 8081);
}

// The folder is checked where it is chosen: a file is really made there.
TEST_F(Wizard, ASaveFolderWhereNoFileCanBeMadeIsRefusedWithItsReason) {
  // Two folders are refused and a third, not yet existing, is accepted. After each refusal the
  // page stays, so the next folder can be entered in the same wizard.
  const QString file = dir_.filePath(QStringLiteral("clip.mp3"));
  QFile(file).open(QIODevice::WriteOnly);
  // A plain file, so no folder can be made below it.
  QFile blocker(dir_.filePath(QStringLiteral("blocker")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  Open();
  Next();
  Check("RadioButton2");
  C<QLineEdit>("FilenameEdit1")->setText(file);
  Next();
  ASSERT_EQ(Page(), TVantora_Wizard::pgBroadcast);
  struct Case {
    QString folder;
    QString error;
  };
  // /proc takes no new files even from root, so the case does not depend on who runs the test. The
  // second message names both the folder typed and the part of its path that is in the way.
  const Case refused[] = {
      {QStringLiteral("/proc"), QStringLiteral("Files cannot be saved in the folder /proc: No such file or directory.")},
      {dir_.filePath(QStringLiteral("blocker/saved")),
       QStringLiteral("Files cannot be saved in the folder %1: %2 is not a folder.")
           .arg(dir_.filePath(QStringLiteral("blocker/saved")), dir_.filePath(QStringLiteral("blocker")))},
  };
  for (const Case& c : refused) {
    // Emptied on each pass so that the comparison sees just this folder's error.
    prompts_.errors.clear();
    C<QLineEdit>("DirectoryEdit1")->setText(c.folder);
    Next();
    EXPECT_EQ(Page(), TVantora_Wizard::pgBroadcast) << c.folder.toStdString();
    EXPECT_EQ(prompts_.errors, QStringList{c.error});
  }
  // A folder still to be made below one that can be written is taken as typed.
  const QString later = dir_.filePath(QStringLiteral("later/saved"));
  C<QLineEdit>("DirectoryEdit1")->setText(later);
  Next();
  ASSERT_EQ(Page(), TVantora_Wizard::pgCompleted);
  EXPECT_FALSE(QFileInfo::exists(later)) << "nothing is made by the check";
  // The name begins with a dot, so QDir::Hidden is needed for a leftover probe file to be found.
  // The look is at the existing folder above the one typed, where the probe would be made.
  EXPECT_TRUE(QDir(dir_.path()).entryList({QStringLiteral(".vantora-probe-*")}, QDir::Hidden | QDir::Files).isEmpty());
  Cancel();
  ASSERT_TRUE(wizard_->Finished());
  EXPECT_EQ(Text(keys::BroadcastFolderPath), later);
}

// An installed program's folder belongs to the system: a new source saves
// to the user's videos folder; a folder stored before stays.
TEST_F(Wizard, AnInstalledProgramOffersTheVideosFolderAndKeepsAStoredOne) {
  // Replaces the temporary folder set by SetUp. It has to come before Open(), which fills the
  // folder box.
  SetProgramFolder(QStringLiteral("/usr/lib/keldor-vantora/"));
  Open();
  const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
  // An empty location would make the comparison below meaningless.
  ASSERT_FALSE(videos.isEmpty());
  EXPECT_EQ(C<QLineEdit>("DirectoryEdit1")->text(), videos);

  // Written for source 1, the one Open() uses by default. The program folder is still the
  // installed one, so the stored value wins over the videos folder.
  store_->WriteString(K(keys::BroadcastFolderPath), QStringLiteral("/srv/old"));
  Open();
  EXPECT_EQ(C<QLineEdit>("DirectoryEdit1")->text(), QStringLiteral("/srv/old"));
}

// Checks the filters by matching file names against them, so the order and spelling of the
// patterns may change freely.
TEST_F(Wizard, TheFileChooserOffersTheFramesFiltersAndFindsTodaysMediaFiles) {
  Open();
  Next();
  Check("RadioButton2");
  // No answer is queued; the test is only about what the dialog was asked to show.
  C<QPushButton>("FileBrowse")->click();
  ASSERT_EQ(prompts_.openDialogs.size(), 1);
  const QStringList filters = prompts_.openDialogs.front().nameFilters;
  EXPECT_EQ(filters, MediaFileNameFilters());
  ASSERT_EQ(filters.size(), 3);
  EXPECT_EQ(filters.last(), "Any file (*)");
  const auto matches = [](const QString& filter, const QString& file) {
    // From "Name (*.avi *.wmv)" this takes what follows the bracket and cuts off the closing one,
    // leaving "*.avi *.wmv".
    const QString patterns = filter.section(u'(', 1).chopped(1);
    for (const QString& p : patterns.split(u' ', Qt::SkipEmptyParts))
      if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(file).hasMatch()) return true;
    return false;
  };
  for (const char* video : {"a.avi", "a.wmv", "a.mpg", "a.asf", "a.mp4", "a.mkv", "a.mov", "a.webm"})
    EXPECT_TRUE(matches(filters[0], video)) << video;
  for (const char* audio : {"a.wav", "a.mp3", "a.ogg", "a.flac", "a.m4a"}) EXPECT_TRUE(matches(filters[1], audio)) << audio;
  EXPECT_FALSE(matches(filters[0], "notes.txt"));
  // An mp4 file belongs to the video filter only, which keeps the two lists from simply accepting
  // everything.
  EXPECT_FALSE(matches(filters[1], "a.mp4"));
}

// The store holds a dialling code and the list shows a name, so both directions are checked with
// one opening for each case.
TEST_F(Wizard, CountryIsShownAndStoredByCode) {
  struct Case {
    int stored;
    const char* shown;
    int written;
  };
  // Several countries share code 7; Uzbekistan is the one shown, and 7 is written back. The
  // unknown 9999 falls back to USA, so Finish replaces it with 1.
  const Case cases[] = {{49, "Germany", 49}, {7, "Uzbekistan", 7}, {1, "USA", 1}, {9999, "USA", 1}};
  for (const Case& c : cases) {
    store_->WriteInteger(keys::Country, c.stored);
    Open();
    EXPECT_EQ(List("ComboBox10")->currentText(), QLatin1String(c.shown)) << c.stored;
    EXPECT_EQ(List("ComboBox10")->count(), 240);
    ToDeviceChoice("RadioButton6");
    FinishFromDevices();
    EXPECT_EQ(store_->ReadInteger(keys::Country, -1), c.written) << c.stored;
  }
}

// Finish stores the larger of the old count and the source's own number: source 1 with a count of
// 2 keeps 2, and source 2 with a count of 1 raises it to 2.
TEST_F(Wizard, SourceCountKeepsHigherSourcesWhenALowerOneIsReconfigured) {
  store_->WriteInteger(keys::MediaSourceCount, 2);
  // Starts on the source type page, so the clicks are written out; ToDeviceChoice() would press
  // Next once too often.
  Open(1, true);
  EXPECT_EQ(Page(), TVantora_Wizard::pgSourceType);
  Check("RadioButton1");
  Next();
  Check("RadioButton6");
  Next();
  FinishFromDevices();
  EXPECT_EQ(store_->ReadInteger(keys::MediaSourceCount, -1), 2);

  store_->WriteInteger(keys::MediaSourceCount, 1);
  Open(2);
  ToDeviceChoice("RadioButton6");
  FinishFromDevices();
  EXPECT_EQ(store_->ReadInteger(keys::MediaSourceCount, -1), 2);
  EXPECT_EQ(Text(keys::DeviceName, 2), QStringLiteral("Capture Device 2"));
}

// Separates what a new wizard reloads from what it must work out again: the chosen stream device
// comes back, while the sound routing of the earlier card does not.
TEST_F(Wizard, SecondOpeningStartsFromFreshChoices) {
  // Added behind the virtual TV audio, so its position in the list is 1.
  devices_[DeviceCategory::KsAudio].push_back({"EMP Audio Device", "emp"});
  Open();
  ToDeviceChoice("RadioButton3");
  SelectCard(QStringLiteral("Generic USB 2.0 TV Card"));
  Next();
  FinishFromDevices();
  EXPECT_TRUE(Bool(keys::StreamRenderAudio));

  Open();
  ToDeviceChoice("RadioButton6");
  FinishFromDevices();
  EXPECT_FALSE(Bool(keys::DirectXSound));
  EXPECT_FALSE(Bool(keys::StreamRenderAudio));
  EXPECT_FALSE(Bool(keys::RenderAudioClock));
  // Without the first run a webcam stores 0 here, as its own test shows; 1 is the position of the
  // EMP device.
  EXPECT_EQ(Int(keys::StreamRendering), 1);  // the previous choice, reloaded
}

// Changes the mind within one wizard, where no new object clears the card's settings; the choice
// of a webcam has to do it.
TEST_F(Wizard, GoingBackFromACardToAWebcamDropsTheCardsSoundRouting) {
  Open();
  ToDeviceChoice("RadioButton3");
  SelectCard(QStringLiteral("Generic USB 2.0 TV Card"));
  Next();
  // Twice, because a card's way back from the devices page leads over the model page.
  Back();
  Back();
  ASSERT_EQ(Page(), TVantora_Wizard::pgDeviceType);
  Check("RadioButton6");
  Next();
  FinishFromDevices();
  EXPECT_FALSE(Bool(keys::DirectXSound));
  EXPECT_FALSE(Bool(keys::StreamRenderAudio));
  EXPECT_FALSE(Bool(keys::RenderAudioClock));
}

// Finish has to work with empty lists and without a decoder list, and still mark the source as
// configured.
TEST_F(Wizard, WorksWithNoDevicesAtAll) {
  devices_.clear();
  decodersAvailable_ = false;
  Open();
  ToDeviceChoice("RadioButton6");
  EXPECT_EQ(List("ComboBox4")->count(), 0);
  FinishFromDevices();
  EXPECT_TRUE(Bool(keys::IsConfigured));
  // The name is left out altogether instead of being stored empty.
  EXPECT_FALSE(Stored(keys::VideoCaptureDeviceName));
  // A stored -1 for "none chosen"; a missing value would read as -999.
  EXPECT_EQ(Int(keys::AudioCapture), -1);
  EXPECT_EQ(store_->ReadInteger(keys::MediaSourceCount, -1), 1);
}

}  // namespace
}  // namespace vantora::test
