// The capture-device mode of the settings dialog, offscreen, against a
// running capture graph of the virtual TV card: what showing applies to the
// device and what it leaves alone, the live image and channel rules, the
// audio-box rules, what Save writes and Cancel; and the frame re-creating
// its graph after a device change.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "CaptureFixture.h"
#include "capture/CaptureRecordCopy.h"
#include "common/Countries.h"
#include "common/Log.h"
#include "dialogs/FilterPropertyPage.h"
#include "dialogs/TVantora_broadcast.h"
#include "platform/graph/Graph.h"
#include "source/TVantora_video.h"
#include "support/ScriptedPrompts.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

using std::chrono::seconds;

// The fixture behind the dialog tests: the virtual TV card is chosen and a preview graph is
// running before a test body starts, so the dialog always meets a live device. The helpers read
// that device directly, which lets a test compare three separate things: the dialog's controls,
// the device and the store.
class CaptureDialogTest : public CaptureTest {
 protected:
  void SetUp() override {
    // The base class comes first, because the device choice and the graph build below work on
    // members it provides.
    CaptureTest::SetUp();
    UseVideoDevice(kTvCard, kTvCardId);
    BuildPreview(1);
  }
  // A dialog over the running card, shown (and so loaded).
  std::unique_ptr<TVantora_broadcast> Show(bool hasEncoder = false) {
    auto dialog = std::make_unique<TVantora_broadcast>(nullptr, *store_, prompts_);
    // The fields are filled before show(), because showing is what loads the controls and applies
    // the stored channel and levels. A field set afterwards would come too late for that load.
    dialog->SourceNumber = 1;
    dialog->DialogMode = TVantora_broadcast::Mode::CaptureDeviceSettings;
    dialog->TVCard = CopyCaptureRecord(source_->Record());
    // The encoder flag is set on the dialog's own record, so one virtual card can be shown with or
    // without encoder controls while the record of the running source keeps its value.
    dialog->TVCard.HasMpegEncoder = hasEncoder;
    dialog->SoundPosition = 30;
    dialog->show();
    return dialog;
  }
  // Finds a child by object name and by type, so a right name with a wrong type also fails. It
  // takes any QWidget, which lets the same helper search the dialog and the filter property pages.
  template <typename T>
  static T* Child(QWidget& dialog, const char* name) {
    T* child = dialog.findChild<T*>(QLatin1String(name));
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot stand
    // in a function that returns a pointer. The name in the message tells which child was not
    // found.
    EXPECT_TRUE(child) << name;
    return child;
  }
  // click() runs the connected slots before it returns, so device and store can be checked on the
  // next line. Qt ignores click() on a disabled button.
  static void Click(QWidget& dialog, const char* button) { Child<QPushButton>(dialog, button)->click(); }
  // Asks the tuner itself and not the dialog's spin box, so a match proves that the value reached
  // the device.
  long TunerChannel() const {
    long channel = 0;
    source_->Record().Tuner->get_Channel(channel);
    return channel;
  }
  // Gives the level in the device's own units, not on the 0..255 scale of the sliders. The flags
  // are read because the call delivers them, and then dropped.
  long ProcAmp(ProcAmpProperty p) const {
    long value = 0, flags = 0;
    source_->Record().VideoProcAmp->Get(p, value, flags);
    return value;
  }

  // Turns the value the decoder reports into the text the standard list shows, by searching the
  // table from its start. A value that is not in the table gives an empty string.
  static QString StandardName(long value) {
    for (int i = 0; i < VideoStandardCount; ++i)
      if (static_cast<long>(VideoStandardValue(i)) == value) return VideoStandardName(i);
    return {};
  }
  // Everything the dialog can change on the device.
  struct DeviceValues {
    long videoRoute = -1, audioRoute = -1, standard = 0, channel = 0, country = 0;
    TunerInputType input = TunerInputType::Cable;
    std::array<long, 5> levels{};
    // The defaulted comparison takes in every member, so a setting added to this struct and filled
    // in Device() is checked by the Cancel test without further work.
    bool operator==(const DeviceValues&) const = default;
  };
  // Takes a snapshot by value from the device interfaces. Later changes to the device leave it
  // alone, so one taken before opening can be compared with the state after Cancel.
  DeviceValues Device() const {
    TTVCard_Analog& card = source_->Record();
    DeviceValues v;
    // CrossbarPins translates a slot into the pin number on this card. The route comes back as
    // such a pin number too, so tests compare it with another CrossbarPins entry and not with a
    // slot.
    card.Crossbar->get_IsRoutedTo(card.CrossbarPins[crossbar_slot::VideoDecoderOut], v.videoRoute);
    card.Crossbar->get_IsRoutedTo(card.CrossbarPins[crossbar_slot::AudioDecoderOut], v.audioRoute);
    card.VideoDecoder->get_TVFormat(v.standard);
    card.Tuner->get_Channel(v.channel);
    card.Tuner->get_CountryCode(v.country);
    card.Tuner->get_InputType(0, v.input);
    const ProcAmpProperty all[] = {ProcAmpProperty::Brightness, ProcAmpProperty::Contrast, ProcAmpProperty::Saturation,
                                   ProcAmpProperty::Hue, ProcAmpProperty::Sharpness};
    // The levels follow the order of the array above. Places 0 and 3, brightness and hue, carry
    // the same numbers as ImageSlider0 and ImageSlider3.
    for (std::size_t k = 0; k < 5; ++k) v.levels[k] = ProcAmp(all[k]);
    return v;
  }

  ScriptedPrompts prompts_;
};

TEST_F(CaptureDialogTest, CancelPutsBackEveryValueTheDeviceHadAtOpening) {
  // Stored values unlike the device's, which showing applies (channel, levels).
  store_->WriteInteger(Key(keys::ChannelNo), 9);
  store_->WriteInteger(Key(keys::Brightness), 40);
  // This has to be read before Show(): showing already tunes channel 9 and applies the stored
  // level 40, and Cancel must undo that as well as the user's changes.
  const DeviceValues before = Device();
  auto dialog = Show();
  ASSERT_NE(Device(), before) << "showing tunes the stored channel and levels";
  Child<QComboBox>(*dialog, "VideoInputList")->setCurrentIndex(1);
  Child<QComboBox>(*dialog, "SoundInputList")->setCurrentIndex(2);
  Child<QComboBox>(*dialog, "VideoStandardList")->setCurrentIndex(11);
  Child<QComboBox>(*dialog, "TVInputList")->setCurrentIndex(1);
  Child<QSpinBox>(*dialog, "ChannelEdit")->setValue(21);
  // The slider counts downwards, so the level is 255 minus the position: 255 - 23 = 232 here, and
  // 255 - 200 = 55 for the hue slider below.
  Child<QSlider>(*dialog, "ImageSlider0")->setValue(23);  // level 232
  Child<QSlider>(*dialog, "ImageSlider3")->setValue(200);
  // Proves that the lists act on the device while the dialog is open. Without a real change of
  // route, the comparison after Cancel would pass with no route to put back.
  ASSERT_NE(Device().videoRoute, before.videoRoute);
  Click(*dialog, "CancelButton");
  EXPECT_TRUE(Device() == before) << "the device is exactly as before opening";
}

TEST_F(CaptureDialogTest, SaveAppliesWhatItStoresAndReopeningShowsTheDevice) {
  // Country USA: the graph set NTSC M, whatever standard is stored.
  store_->WriteInteger(Key(keys::VideoStandard), 3);
  ASSERT_EQ(StandardName(Device().standard), QStringLiteral("NTSC M"));
  {
    // The block ends the first dialog before the second one opens, so the second has to take its
    // values from the device and the store.
    auto dialog = Show();
    EXPECT_EQ(Child<QComboBox>(*dialog, "VideoStandardList")->currentText(), QStringLiteral("NTSC M"));
    // The page is declared after the dialog, so it is destroyed first and is gone before the
    // dialog cleans up its own children.
    FilterPropertyPage page(dialog.get(), source_->Record().CaptureFilter);
    EXPECT_EQ(Child<QComboBox>(page, "VideoStandard")->currentText(), QStringLiteral("NTSC M"))
        << "the property page tells the same";
    Child<QComboBox>(*dialog, "VideoInputList")->setCurrentIndex(1);
    Child<QSpinBox>(*dialog, "ChannelEdit")->setValue(2);
    // Moved behind the dialog's back: saving puts the shown input back on.
    TTVCard_Analog& card = source_->Record();
    // Route() takes the output pin first and the input pin second. The list still shows Composite
    // while the card is back on the tuner, so Save must apply the shown input even though the list
    // did not change again.
    card.Crossbar->Route(card.CrossbarPins[crossbar_slot::VideoDecoderOut], card.CrossbarPins[crossbar_slot::VideoTunerIn]);
    Click(*dialog, "SaveButton");
  }
  EXPECT_EQ(Device().videoRoute, source_->Record().CrossbarPins[crossbar_slot::CompositeIn]);
  EXPECT_EQ(Device().channel, 2);
  // The default of -1 differs from the expected 0, so a value that was never stored fails here
  // instead of passing as NTSC M.
  EXPECT_EQ(store_->ReadInteger(Key(keys::VideoStandard), -1), 0);
  auto again = Show();
  EXPECT_EQ(Child<QComboBox>(*again, "VideoInputList")->currentText(), QStringLiteral("Composite"));
  EXPECT_EQ(Child<QSpinBox>(*again, "ChannelEdit")->value(), 2);
  EXPECT_EQ(Child<QComboBox>(*again, "VideoStandardList")->currentText(), QStringLiteral("NTSC M"));
  Click(*again, "CancelButton");
}

TEST_F(CaptureDialogTest, TunerAndCrossbarPagesChangeTheDevice) {
  TTVCard_Analog& card = source_->Record();
  auto dialog = Show();
  {
    // The page works on the filter of the running card, not on the dialog's controls. The block
    // closes it before the device is read.
    FilterPropertyPage page(dialog.get(), card.TunerFilter);
    Child<QSpinBox>(page, "Channel")->setValue(33);
  }
  EXPECT_EQ(TunerChannel(), 33);
  {
    FilterPropertyPage page(dialog.get(), card.CrossbarFilter);
    auto* output = Child<QComboBox>(page, "Output0");
    // The entries carry input pin numbers as their data, so the wanted input is found by pin and
    // does not depend on its text or place in the list.
    output->setCurrentIndex(output->findData(static_cast<qlonglong>(card.CrossbarPins[crossbar_slot::SVideoIn])));
  }
  EXPECT_EQ(Device().videoRoute, card.CrossbarPins[crossbar_slot::SVideoIn]);
  Click(*dialog, "CancelButton");
  // The dialog's own input list was never touched, yet the route returns to the tuner. Cancel
  // therefore goes by the values held at opening and also covers changes made through a property
  // page.
  EXPECT_EQ(Device().videoRoute, card.CrossbarPins[crossbar_slot::VideoTunerIn]);
}

TEST_F(CaptureDialogTest, ShowingTunesTheStoredChannelOnlyAndCountrySevenRoundTrips) {
  TTVCard_Analog& card = source_->Record();
  // ASSERT ends the test here if an interface is missing, because the lines below call through all
  // three.
  ASSERT_TRUE(card.Tuner && card.Crossbar && card.VideoDecoder);
  // Stored values that differ from what the device does now.
  store_->WriteInteger(QString(keys::Country), 7);
  store_->WriteInteger(Key(keys::ChannelNo), 12);
  store_->WriteInteger(Key(keys::VideoInput), 1);
  store_->WriteInteger(Key(keys::ChannelSoundInput), 2);
  store_->WriteInteger(Key(keys::VideoStandard), 11);
  // The standard and the route are read before showing, so the checks below can tell that showing
  // left both alone although the store asks for standard 11 and input 1.
  long standard = 0, videoRoute = -1;
  card.VideoDecoder->get_TVFormat(standard);
  const long videoOut = card.CrossbarPins[crossbar_slot::VideoDecoderOut];
  card.Crossbar->get_IsRoutedTo(videoOut, videoRoute);

  auto dialog = Show();
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Capture Device Settings - Media Source 1"));
  long nowStandard = 0, nowRoute = -1, country = 0;
  card.VideoDecoder->get_TVFormat(nowStandard);
  card.Crossbar->get_IsRoutedTo(videoOut, nowRoute);
  EXPECT_EQ(nowStandard, standard) << "the standard is not applied by showing";
  EXPECT_EQ(nowRoute, videoRoute) << "the input is not applied by showing";
  EXPECT_EQ(TunerChannel(), 12);
  card.Tuner->get_CountryCode(country);
  EXPECT_EQ(country, 7);
  // The last of the names with code 7 is selected.
  QString last;
  // The loop has no break, so each match replaces the one before it and the last name with code 7
  // remains.
  for (const CountryName& c : CountryList())
    if (c.code == 7) last = QString::fromLatin1(c.name);
  EXPECT_EQ(Child<QComboBox>(*dialog, "CountryList")->currentText(), last);
  // The stored standard is not what the device does: the list shows the device.
  EXPECT_EQ(Child<QComboBox>(*dialog, "VideoStandardList")->currentText(), StandardName(standard));

  // Another value is put into the store behind the open dialog. Save must bring the 7 back, which
  // shows that it writes the selected country even when the user did not touch the list.
  store_->WriteInteger(QString(keys::Country), 0);
  Click(*dialog, "SaveButton");
  EXPECT_EQ(store_->ReadInteger(QString(keys::Country), -1), 7);
  EXPECT_FALSE(dialog->Changed());
}

// Every value of the store, by lower-case path (numbers marked as such).
QMap<QString, QString> StoreSnapshot(const ConfigStore& store) {
  QMap<QString, QString> values;
  for (const QString& path : store.ListValues(QString())) {
    // A number is recognised by the "#" default coming back. It is then kept with that mark, so
    // the number 30 becomes "#30" while the text "30" stays "30", and a value that changes its
    // type counts as a difference.
    const QString text = store.ReadString(path, QStringLiteral("#"));
    values.insert(path.toLower(), text == QLatin1String("#") ? u'#' + QString::number(store.ReadInteger(path, 0)) : text);
  }
  return values;
}

struct SaveCase {
  const char* name;
  // Whether the dialog is told that the card has an encoder. The encoder's values are expected in
  // the store only together with the tuner, which is why the last case sets this and still expects
  // none of them.
  bool hasEncoder;
  bool tuner;      // the "TV Card Settings" page shows
  bool amplifier;  // the "Image && Sound Settings" page shows
};

class SaveWritesWhatItShows : public CaptureDialogTest, public ::testing::WithParamInterface<SaveCase> {};

// Save writes exactly the values the dialog shows, whatever else the store
// holds or another writer stores while the dialog is open; Cancel writes
// nothing.
TEST_P(SaveWritesWhatItShows, AndNothingElse) {
  const SaveCase& c = GetParam();
  const QString prefix = keys::SourceKey(1).toLower();
  // Used in both directions after Save: a changed path outside this list is an error, and so is a
  // listed path that does not exist. A value added to the dialog must be added here too. The paths
  // are lower-case to match StoreSnapshot().
  QStringList shown;
  for (keys::Key key : {keys::AudioCaptureName, keys::AudioCapture, keys::StreamRendering, keys::VideoCaptureDeviceName,
                        keys::VideoCaptureDeviceID, keys::AudioPinRendering, keys::RenderAudio, keys::StreamRenderAudio})
    shown << prefix + QString(key).toLower();
  if (c.amplifier)
    for (keys::Key key : {keys::Brightness, keys::Contrast, keys::Saturation, keys::Hue, keys::Sharpness,
                          keys::Resolution, keys::ResolutionS, keys::Soundlevel})
      shown << prefix + QString(key).toLower();
  if (c.tuner) {
    for (keys::Key key : {keys::VideoInput, keys::ChannelSoundInput, keys::VideoStandard, keys::PutChannelScan,
                          keys::ChannelNo, keys::TVInput})
      shown << prefix + QString(key).toLower();
    // The country has no source prefix, so it is added apart from the loop.
    shown << QString(keys::Country).toLower();
  }
  if (c.hasEncoder && c.tuner)
    for (keys::Key key : {keys::MPEGType, keys::ForcePreview, keys::VideoDecoder, keys::AudioDecoder})
      shown << prefix + QString(key).toLower();
  // Values the dialog has no control for, stored by the wizard and the
  // capture routines; the encoder's on a card the dialog shows without one.
  const std::pair<keys::Key, int> others[] = {{keys::IsConfigured, 1}, {keys::VMR, 1},         {keys::AudioClock, 1},
                                              {keys::CrossbarComposite, 3}, {keys::TVCardType, 2}, {keys::MpegEncoder, 1}};
  // Stored before the first snapshot, so that they belong to the state which Cancel and Save must
  // both leave as it is.
  for (const auto& [key, value] : others) store_->WriteInteger(Key(key), value);
  const auto open = [&] {
    auto dialog = std::make_unique<TVantora_broadcast>(nullptr, *store_, prompts_);
    dialog->SourceNumber = 1;
    dialog->DialogMode = TVantora_broadcast::Mode::CaptureDeviceSettings;
    dialog->TVCard = CopyCaptureRecord(source_->Record());
    dialog->TVCard.HasMpegEncoder = c.hasEncoder;
    // A missing interface is what makes the dialog leave out the page. The pointers are cleared in
    // the dialog's record only, and before show(), so the running source keeps its tuner and
    // amplifier.
    if (!c.tuner) dialog->TVCard.Tuner.reset();
    if (!c.amplifier) dialog->TVCard.VideoProcAmp.reset();
    dialog->SoundPosition = 30;
    dialog->show();
    return dialog;
  };

  const QMap<QString, QString> before = StoreSnapshot(*store_);
  {
    auto dialog = open();
    // The volume is the one thing Cancel does not take back: nothing reaches the store, but
    // SoundPosition still reports 90.
    Child<QSlider>(*dialog, "SoundSlider")->setValue(90);
    Click(*dialog, "CancelButton");
    EXPECT_FALSE(dialog->Saved());
    EXPECT_EQ(StoreSnapshot(*store_), before) << "Cancel writes nothing";
    EXPECT_EQ(dialog->SoundPosition, 90) << "the volume position goes back to the frame";
  }
  // The second dialog starts from position 30 again, so the 90 of the cancelled one plays no part
  // and Save is expected to store 30.
  auto dialog = open();
  // Stored by others while the dialog is open.
  store_->WriteString(Key(keys::DeviceName), QStringLiteral("Studio card"));
  // With encoder and tuner, this path and the next two belong to the shown values, so Save may
  // overwrite them. In the two other cases they must survive, which is checked further down.
  store_->WriteInteger(Key(keys::MPEGType), 17);
  store_->WriteBoolean(Key(keys::ForcePreview), true);
  store_->WriteString(Key(keys::VideoDecoder), QStringLiteral("Their decoder"));
  // Taken after the foreign writes and right before Save, so every later difference comes from
  // Save alone.
  const QMap<QString, QString> opened = StoreSnapshot(*store_);
  Click(*dialog, "SaveButton");
  EXPECT_TRUE(dialog->Saved());
  EXPECT_FALSE(dialog->Changed()) << "nothing to re-create";
  const QMap<QString, QString> after = StoreSnapshot(*store_);
  QStringList unshownWrites, shownMissing;
  // For a path that was not there before, value() gives an empty string, so a newly created value
  // with any content counts as a write too.
  for (auto it = after.begin(); it != after.end(); ++it)
    if (opened.value(it.key()) != it.value() && !shown.contains(it.key())) unshownWrites << it.key();
  // A shown value has to exist after Save but need not differ from before, since the dialog may
  // have shown what was already stored.
  for (const QString& path : shown)
    if (!after.contains(path)) shownMissing << path;
  EXPECT_TRUE(unshownWrites.isEmpty()) << unshownWrites.join(u' ').toStdString();
  EXPECT_TRUE(shownMissing.isEmpty()) << shownMissing.join(u' ').toStdString();
  EXPECT_EQ(store_->ReadString(Key(keys::DeviceName), {}), QStringLiteral("Studio card"));
  for (const auto& [key, value] : others) EXPECT_EQ(store_->ReadInteger(Key(key), -1), value) << QString(key).toStdString();
  if (!(c.hasEncoder && c.tuner)) {
    EXPECT_EQ(store_->ReadInteger(Key(keys::MPEGType), -1), 17);
    EXPECT_TRUE(store_->ReadBoolean(Key(keys::ForcePreview), false));
    EXPECT_EQ(store_->ReadString(Key(keys::VideoDecoder), {}), QStringLiteral("Their decoder"));
  }
  if (c.amplifier) {
    EXPECT_EQ(store_->ReadInteger(Key(keys::Soundlevel), -1), 30);
    EXPECT_EQ(store_->ReadString(Key(keys::ResolutionS), {}), QStringLiteral("640x480"));
  }
  if (c.tuner) {
    EXPECT_EQ(store_->ReadInteger(Key(keys::ChannelNo), -1), 5);
  }
  EXPECT_EQ(store_->ReadString(Key(keys::VideoCaptureDeviceID), {}), kTvCardId);
}

// The last case leaves out both pages but keeps the encoder flag. The function at the end puts the
// case name into the test name in place of a number, and so a name may hold letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Dialog, SaveWritesWhatItShows,
                         ::testing::Values(SaveCase{"TvCard", false, true, true},
                                           SaveCase{"EncoderCard", true, true, true},
                                           SaveCase{"NoTunerNoAmplifier", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureDialogTest, ImageSlidersDriveTheDeviceAndDefaultsRestoreIt) {
  auto dialog = Show();
  long minimum = 0, maximum = 0, step = 0, defaultValue = 0, flags = 0;
  // The range is asked from the device, so the checks hold for whatever units and limits the card
  // uses.
  source_->Record().VideoProcAmp->GetRange(ProcAmpProperty::Brightness, minimum, maximum, step, defaultValue, flags);
  // The top of the slider is position 0: level 255.
  Child<QSlider>(*dialog, "ImageSlider0")->setValue(0);
  EXPECT_EQ(ProcAmp(ProcAmpProperty::Brightness), maximum);
  EXPECT_EQ(Child<QLabel>(*dialog, "ImageLabel0")->text(), QStringLiteral("255"));
  // The bottom of the slider is position 255, which is level 0 and so the lowest hue the device
  // accepts.
  Child<QSlider>(*dialog, "ImageSlider3")->setValue(255);
  long hueMin = 0, hueMax = 0, hueDefault = 0;
  source_->Record().VideoProcAmp->GetRange(ProcAmpProperty::Hue, hueMin, hueMax, step, hueDefault, flags);
  EXPECT_EQ(ProcAmp(ProcAmpProperty::Hue), hueMin);
  Click(*dialog, "DefaultSettingsButton");
  // Scaling through 0..255 and back may lose less than one device step.
  EXPECT_NEAR(ProcAmp(ProcAmpProperty::Brightness), defaultValue, (maximum - minimum) / 255 + 1);
  EXPECT_NEAR(ProcAmp(ProcAmpProperty::Hue), hueDefault, (hueMax - hueMin) / 255 + 1);
  Click(*dialog, "CancelButton");
  EXPECT_FALSE(dialog->Changed()) << "image levels are no device change";
}

TEST_F(CaptureDialogTest, ChannelOnlyChangeIsTunedAndStoredWithoutMarkingChanged) {
  auto dialog = Show();
  Child<QSpinBox>(*dialog, "ChannelEdit")->setValue(21);
  // Checked before Save: the spin box tunes at once, and Save only has to store the channel.
  EXPECT_EQ(TunerChannel(), 21);
  Click(*dialog, "SaveButton");
  EXPECT_FALSE(dialog->Changed());
  EXPECT_EQ(store_->ReadInteger(Key(keys::ChannelNo), -1), 21);
}

struct LiveCase {
  const char* name;
  int mpegType;
  // Object name of the one box that must be ticked for this card type when live preview is forced.
  const char* checkedBox;
};

class LivePreviewBoxes : public CaptureDialogTest, public ::testing::WithParamInterface<LiveCase> {};

TEST_P(LivePreviewBoxes, ForceTheCardsSoundRoute) {
  store_->WriteBoolean(Key(keys::ForcePreview), true);
  store_->WriteInteger(Key(keys::MPEGType), GetParam().mpegType);
  // Stored otherwise: the rule wins on showing.
  store_->WriteBoolean(Key(keys::RenderAudio), true);
  auto dialog = Show(true);
  // Comparing each box with the expected name checks two things in one pass: the right box is
  // ticked and the two others are not.
  for (const char* box : {"PciAudioCheck", "CaptureSourceAudioCheck", "RenderDeviceAudioCheck"})
    EXPECT_EQ(Child<QCheckBox>(*dialog, box)->isChecked(), QLatin1String(box) == QLatin1String(GetParam().checkedBox))
        << box;
  EXPECT_FALSE(dialog->Changed()) << "loading marks nothing";
  // A user's click on another box keeps one checked and marks the change.
  Child<QCheckBox>(*dialog, "CaptureSourceAudioCheck")->click();
  EXPECT_TRUE(dialog->Changed());
  EXPECT_FALSE(Child<QCheckBox>(*dialog, GetParam().checkedBox)->isChecked());
  Click(*dialog, "CancelButton");
  // Changed() is what tells the frame to re-create its graph, so Cancel has to clear it even after
  // a real change.
  EXPECT_FALSE(dialog->Changed());
}

INSTANTIATE_TEST_SUITE_P(Dialog, LivePreviewBoxes,
                         ::testing::Values(LiveCase{"Pvr350", 6, "PciAudioCheck"},
                                           LiveCase{"Hvr1300", 20, "RenderDeviceAudioCheck"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureDialogTest, EncoderListsAndCardTypeAreSaved) {
  store_->WriteInteger(Key(keys::MPEGType), 17);
  store_->WriteString(Key(keys::VideoDecoder), QStringLiteral("MPEG-2 Video Decoder (libav)"));
  auto dialog = Show(true);
  auto* videoDecoders = Child<QComboBox>(*dialog, "VideoDecoderList");
  EXPECT_EQ(videoDecoders->itemText(0), QStringLiteral("Default MPEG Video Decoder"));
  EXPECT_EQ(videoDecoders->currentText(), QStringLiteral("MPEG-2 Video Decoder (libav)"));
  EXPECT_EQ(Child<QComboBox>(*dialog, "AudioDecoderList")->currentText(), QStringLiteral("Default MPEG Audio Decoder"));
  EXPECT_EQ(Child<QComboBox>(*dialog, "CardTypeList")->currentText(), QStringLiteral("MSI Theater 550 PRO"));
  EXPECT_EQ(Child<QComboBox>(*dialog, "CardTypeList")->count(), 21);
  EXPECT_EQ(Child<QComboBox>(*dialog, "ResolutionList")->count(), 26);
  EXPECT_EQ(Child<QComboBox>(*dialog, "VideoStandardList")->count(), 20);
  EXPECT_FALSE(Child<QPushButton>(*dialog, "EncoderSettingsButton")->isEnabled()) << "no page of its own";
  EXPECT_TRUE(Child<QPushButton>(*dialog, "TunerSettingsButton")->isEnabled());
  // The text searched for is a backslash followed by the letter r, which would be an escape
  // sequence shown to the user as plain characters.
  EXPECT_FALSE(Child<QCheckBox>(*dialog, "LivePreviewCheck")->toolTip().contains(QLatin1String("\\r")));
  Click(*dialog, "SaveButton");
  EXPECT_EQ(store_->ReadInteger(Key(keys::MPEGType), -1), 17);
  // The default entry is stored by its own text, not as an empty value.
  EXPECT_EQ(store_->ReadString(Key(keys::AudioDecoder), {}), QStringLiteral("Default MPEG Audio Decoder"));
}

// The frame: a device change in the dialog re-creates the graph; while
// broadcasting it asks first.
TEST(CaptureDialogFrameTest, DeviceChangeRecreatesTheGraph) {
  // Declared before the store, so it is destroyed after it and the folder is removed once the
  // store is gone.
  QTemporaryDir dir;
  RegistryConfigStore store(dir.filePath(QStringLiteral("registry.sqlite")));
  LogCapture log;
  const QString prefix = keys::SourceKey(1);
  store.WriteInteger(prefix + keys::MediaSourceType, 0);
  store.WriteString(prefix + keys::VideoCaptureDeviceName, kTvCard);
  store.WriteString(prefix + keys::VideoCaptureDeviceID, kTvCardId);
  ScriptedPrompts prompts;
  FrameServices services;
  services.prompts = &prompts;
  int opened = 0;
  // Stands in for the program's way of opening the dialog. The volume position travels in and out
  // through the reference, and the result tells the frame whether the graph must be built again.
  services.runCaptureSettings = [&](QWidget* parent, ConfigStore& s, int n, const CaptureRecordCopy& record,
                                    int& position) {
    ++opened;
    TVantora_broadcast dialog(parent, s, prompts);
    dialog.SourceNumber = n;
    dialog.DialogMode = TVantora_broadcast::Mode::CaptureDeviceSettings;
    dialog.TVCard = record;
    dialog.SoundPosition = position;
    // exec() blocks until the dialog closes, so the user's steps are queued beforehand and run
    // once its event loop turns. With the dialog as context, they are dropped if it is destroyed
    // first.
    QTimer::singleShot(0, &dialog, [&dialog] {
      auto* devices = dialog.findChild<QComboBox*>(QStringLiteral("VideoCaptureList"));
      devices->setCurrentIndex(devices->findText(QStringLiteral("Vantora Test Camera")));
      dialog.findChild<QSlider*>(QStringLiteral("SoundSlider"))->setValue(40);
      dialog.findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
    });
    dialog.exec();
    // Copied back whether or not the dialog was saved, because the volume follows the slider in
    // both cases.
    position = dialog.SoundPosition;
    return dialog.Changed();
  };
  SourceCore core(store, prompts, 1, SourceKind::CaptureDevice);
  QWidget parent;
  // The parent widget owns the frame. It is declared after the core, so it goes first and takes
  // the frame with it while the core still exists.
  auto* frame = new TVantora_video(store, services, core, &parent);
  parent.show();
  core.Init();
  frame->SourceStarted();
  // A picture must have arrived before the settings open, so that there is a running graph to
  // replace.
  ASSERT_TRUE(WaitFor([&] { return frame->Core()->Renderer() && frame->Core()->Renderer()->FrameCount() > 0; },
                      seconds(20)));
  frame->BitBtn2Click();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(frame->Core()->VolumePosition(), 40);
  EXPECT_TRUE(log.Contains(QStringLiteral("Inf - ReinitTVCard done.")));
  // The script chose the camera by its name alone, so the matching identifier must have been
  // stored along with it.
  EXPECT_EQ(store.ReadString(prefix + keys::VideoCaptureDeviceID, {}), kCameraId);
  EXPECT_TRUE(log.Contains(QStringLiteral("Inf - Video Capture Sources : Using : Vantora Test Camera")));
  EXPECT_TRUE(prompts.confirmations.isEmpty()) << "no question while not broadcasting";
  // The renderer is asked for anew at each try and may be null meanwhile, because the graph was
  // built again.
  ASSERT_TRUE(WaitFor([&] { return frame->Core()->Renderer() && frame->Core()->Renderer()->FrameCount() > 2; },
                      seconds(20)))
      << "a new preview";
  // The graph is taken down while the frame and its window still exist, before they leave scope.
  core.ClearTVCardGraph();
  SetLogEnabled(false);
}

}  // namespace
}  // namespace vantora::test
