// The main window, offscreen, with a capture source on the virtual TV card
// and its preview on, as the operator uses it: capture settings saved while
// real players watch, then the broadcast stopped and started again; "Stop
// all media sources" and the next start.

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "MediaFixtures.h"
#include "app/ProgramServices.h"
#include "app/VantoraMain.h"
#include "capture/CaptureSource.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "dialogs/TVantora_broadcast.h"
#include "platform/graph/ControlInterfaces.h"
#include "platform/graph/VideoRenderer.h"
#include "presets/StreamingPresets.h"
#include "source/TVantora_video.h"
#include "support/DecodedTimeline.h"
#include "support/FreePort.h"
#include "support/ScriptedPrompts.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

using std::chrono::seconds;

// Name and ID are stored together as the wizard would store them, and select the virtual card as
// the video capture device of source 1.
const QString kTvCard = QStringLiteral("Vantora Virtual TV Card");
const QString kTvCardId = QStringLiteral("vantora:virtual/tv-card");

class MainWindowCaptureTest : public ::testing::Test {
 protected:
  // The store gets its own file in the temporary directory, so the settings of one test cannot
  // reach another. It is filled here because OpenWindow gives it away.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    port_ = FreePort();
    ASSERT_GT(port_, 0);
    store_ = std::make_unique<RegistryConfigStore>(dir_.filePath(QStringLiteral("registry.sqlite")));
    WriteWizardTvCard();
  }
  void TearDown() override { window_.reset(); }

  // What the wizard's Finish stores for the virtual TV card with its own
  // sound, preset 9 and port P.
  void WriteWizardTvCard() {
    const QString source = keys::SourceKey(1);
    // Type 0 is the capture source, the kind whose Core() has a capture part for Device and Stored
    // to read.
    store_->WriteInteger(source + keys::MediaSourceType, 0);
    store_->WriteBoolean(source + keys::IsConfigured, true);
    store_->WriteString(source + keys::VideoCaptureDeviceName, kTvCard);
    store_->WriteString(source + keys::VideoCaptureDeviceID, kTvCardId);
    store_->WriteBoolean(source + keys::AudioPinRendering, true);
    store_->WriteBoolean(source + keys::MpegDisabled, true);
    store_->WriteInteger(source + keys::BroadcastPreset, 9);
    // Stores the values that belong to the preset, in addition to its number above. Port and
    // folder are written after it, so they stand as given here.
    WritePresetValues(*store_, 1, 9);
    store_->WriteInteger(source + keys::BroadcastPort, port_);
    store_->WriteString(source + keys::BroadcastFolderPath, dir_.filePath(QStringLiteral("saved")));
    store_->WriteInteger(keys::MediaSourceCount, 1);
  }

  // The window with the source previewing.
  TVantora_video& OpenWindow() {
    // The pointer is taken before the move, which leaves store_ null. From here on settings are
    // read through config_, which is valid only while the window lives; a test that wants other
    // settings must write them to store_ before this call.
    config_ = store_.get();
    window_ = std::make_unique<TVantora_Main>(std::move(store_), MakeProgramServices(prompts_), false);
    window_->show();
    window_->LoadAllMediaSources();
    auto* frame = static_cast<TVantora_video*>(window_->MediaSource(1));
    EXPECT_TRUE(frame);
    // Waits for real preview pictures, so that the device and its graph are running before a test
    // touches them.
    EXPECT_TRUE(WaitFor([&] { return PreviewFrames(*frame) > 2; }, seconds(20))) << "the preview runs";
    return *frame;
  }
  // Without a renderer the count is 0 and not an error, so this can be polled while no preview is
  // running.
  static int PreviewFrames(const TVantora_video& frame) {
    const auto renderer = frame.Core()->Renderer();
    return renderer ? renderer->FrameCount() : 0;
  }
  // Measures from the present count, so pictures shown earlier do not pass for movement: from 40,
  // it takes at least 46.
  static bool PreviewMoves(const TVantora_video& frame) {
    const int before = PreviewFrames(frame);
    return WaitFor([&] { return PreviewFrames(frame) > before + 5; }, seconds(20));
  }
  QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }
  // The range from 0 to 1e9 takes in the player's whole timeline, so this counts all it has
  // decoded so far.
  static bool Decodes(DecodedTimeline& player) {
    return WaitFor([&] { return player.Count(0, 1e9) > 10; }, seconds(30));
  }
  // Needs more than 25 further pictures and a player that is still playing, so one that decodes
  // what it had left and then ends does not pass.
  static bool KeepsDecoding(DecodedTimeline& player) {
    const int before = player.Count(0, 1e9);
    return WaitFor([&] { return player.Count(0, 1e9) > before + 25; }, seconds(30)) && player.Playing();
  }

  // The capture settings dialog, opened with the frame's button; `edit`
  // works the dialog while it is shown.
  static void CaptureSettings(TVantora_video& frame, const std::function<void(TVantora_broadcast&)>& edit) {
    bool edited = false;
    // The dialog is modal and BitBtn2Click returns only when it closes, so the edit is queued
    // first and runs in the dialog's own event loop. The edit must close the dialog, as the Save
    // button does, or the call would not come back.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<TVantora_broadcast*>(QApplication::activeModalWidget());
      // A failed ASSERT leaves only this lambda. edited then stays false, which the check after
      // the call reports too.
      ASSERT_TRUE(dialog);
      edit(*dialog);
      edited = true;
    });
    frame.BitBtn2Click();
    EXPECT_TRUE(edited);
  }
  template <typename T>
  static T* Child(QWidget& dialog, const char* name) {
    // Looks the control up by type and object name, so renaming a control in the dialog shows here
    // as a failure with that name.
    T* child = dialog.findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(child) << name;
    return child;
  }

  // What the device does now, and what the stored values ask of it.
  struct Picture {
    long channel = 0;
    long brightness = 0;
    // Compares channel and brightness together, so one EXPECT_EQ covers both.
    bool operator==(const Picture&) const = default;
  };
  // Asks the device itself and not the settings. A control the card lacks leaves its value at 0;
  // flags is only there because Get requires it.
  static Picture Device(const TVantora_video& frame) {
    const TTVCard_Analog& card = frame.Core()->Capture()->Record();
    Picture p;
    long flags = 0;
    if (card.Tuner) card.Tuner->get_Channel(p.channel);
    if (card.VideoProcAmp) card.VideoProcAmp->Get(ProcAmpProperty::Brightness, p.brightness, flags);
    return p;
  }
  // Turns the stored level, 0 to 255, into the device's own range so it can be compared with
  // Device(). With a range of 0 to 1000, level 200 becomes 0 + 1000 * 200 / 255 = 784, rounded
  // down. A channel that was never stored reads as -1.
  Picture Stored(const TVantora_video& frame) const {
    const TTVCard_Analog& card = frame.Core()->Capture()->Record();
    long minimum = 0, maximum = 0, step = 0, defaultValue = 0, flags = 0;
    card.VideoProcAmp->GetRange(ProcAmpProperty::Brightness, minimum, maximum, step, defaultValue, flags);
    const QString source = keys::SourceKey(1);
    const int level = config_->ReadInteger(source + keys::Brightness, -1);
    return {config_->ReadInteger(source + keys::ChannelNo, -1), minimum + (maximum - minimum) * level / 255};
  }
  // The picture size the device's preview output gives.
  static QSize PreviewSize(const TVantora_video& frame) {
    const TTVCard_Analog& card = frame.Core()->Capture()->Record();
    std::shared_ptr<StreamConfig> config;
    MediaType type;
    // The order matters: GetFormat is reached only when the pin was found and gave an interface.
    // Otherwise the result is an invalid size, which equals no real resolution.
    if (!card.GraphBuilder ||
        Failed(card.GraphBuilder->FindPinInterface(pin_category::Preview, MajorType::Video, card.CaptureFilter, config)) ||
        !config || Failed(config->GetFormat(type)))
      return {};
    return {type.width, type.height};
  }
  QString Log() const { return log_.Lines().join(u'\n'); }

  // Declared first and destroyed last, so it is there for the whole life of the window.
  LogCapture log_;
  QTemporaryDir dir_;
  int port_ = 0;
  // Null once OpenWindow has moved it into the window.
  std::unique_ptr<RegistryConfigStore> store_;
  ConfigStore* config_ = nullptr;  // the window's store once it is open
  ScriptedPrompts prompts_;
  std::unique_ptr<TVantora_Main> window_;
};

// Channel and picture level go to the device live and are stored; the
// resolution is stored, its graph rebuild declined. Stop and the next start
// use what is stored, and players see it.
TEST_F(MainWindowCaptureTest, CaptureSettingsSavedDuringABroadcastStayAfterStopAndTheNextStart) {
  TVantora_video& frame = OpenWindow();
  frame.StartButton()->click();
  ASSERT_TRUE(frame.IsBroadcasting()) << prompts_.errors.join('\n').toStdString();
  DecodedTimeline player(Url(), DecodedTimeline::Kind::Video);
  ASSERT_TRUE(Decodes(player)) << player.Errors().toStdString();
  // Taken before the edit, to prove further down that the edit really changed something.
  const Picture atStart = Device(frame);

  CaptureSettings(frame, [](TVantora_broadcast& dialog) {
    Child<QSpinBox>(dialog, "ChannelEdit")->setValue(21);
    // The slider runs against the level: position 55 is stored as 255 - 55 = 200.
    Child<QSlider>(dialog, "ImageSlider0")->setValue(55);  // level 200
    Child<QPushButton>(dialog, "SaveButton")->click();
  });
  EXPECT_TRUE(prompts_.confirmations.isEmpty()) << "nothing to rebuild for a channel and a level";
  ASSERT_EQ(config_->ReadInteger(keys::SourceKey(1) + keys::ChannelNo, -1), 21);
  ASSERT_EQ(config_->ReadInteger(keys::SourceKey(1) + keys::Brightness, -1), 200);
  // Without this, a device that kept its old values could match by chance, and the comparison that
  // follows would prove nothing.
  ASSERT_NE(Stored(frame), atStart);
  EXPECT_EQ(Device(frame), Stored(frame)) << "the players get them at once";
  EXPECT_TRUE(KeepsDecoding(player)) << player.Errors().toStdString();

  // Answers the coming question with no, so the running graph is kept although the new resolution
  // is stored.
  prompts_.confirmAnswers = {false};
  CaptureSettings(frame, [](TVantora_broadcast& dialog) {
    auto* resolutions = Child<QComboBox>(dialog, "ResolutionList");
    resolutions->setCurrentIndex(resolutions->findText(QStringLiteral("320x240")));
    Child<QPushButton>(dialog, "SaveButton")->click();
  });
  // The first dialog asked nothing, so the one question recorded comes from the resolution.
  EXPECT_EQ(prompts_.confirmations.size(), 1) << "a new resolution rebuilds the graph: asked first";
  EXPECT_TRUE(frame.IsBroadcasting());

  frame.Stopbroadcast1Click();
  EXPECT_EQ(frame.Core()->Caption(), QStringLiteral("Media Source 1 - Preview"));
  // Stop goes back to a preview, which must take up the stored values and not the ones the device
  // had at the start.
  EXPECT_EQ(Device(frame), Stored(frame)) << "the preview after Stop keeps the stored channel and level";
  ASSERT_TRUE(PreviewMoves(frame));
  // The resolution declined for the running broadcast takes effect here, since the preview after
  // Stop uses what is stored.
  EXPECT_EQ(PreviewSize(frame), QSize(320, 240)) << "and the stored resolution";

  frame.StartButton()->click();
  ASSERT_TRUE(frame.IsBroadcasting()) << prompts_.errors.join('\n').toStdString();
  // A new player for the new broadcast, so what it decodes cannot come from the first one.
  DecodedTimeline again(Url(), DecodedTimeline::Kind::Video);
  ASSERT_TRUE(Decodes(again)) << again.Errors().toStdString();
  EXPECT_EQ(Device(frame), Stored(frame)) << "the next broadcast sends the stored values";
  EXPECT_TRUE(prompts_.errors.isEmpty()) << prompts_.errors.join('\n').toStdString();
  frame.Stopbroadcast1Click();
}

// A saving broadcast whose folder cannot be made: the players are served,
// saving stops with its reason. "Stop all media sources" does not wait for a
// file that was never written, and the first Start after it broadcasts.
TEST_F(MainWindowCaptureTest, AfterStopAllTheFirstStartBroadcasts) {
  // An ordinary file standing where a folder is needed: no folder can be made below it, so saving
  // fails.
  QFile blocker(dir_.filePath(QStringLiteral("not-a-folder")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Replaces the folder written in SetUp. Both writes must come before OpenWindow, after which
  // store_ is null.
  store_->WriteString(keys::SourceKey(1) + keys::BroadcastFolderPath, blocker.fileName() + QStringLiteral("/saved"));
  store_->WriteBoolean(keys::BroadcastKey(1, keys::SaveBrodcast), true);
  TVantora_video& frame = OpenWindow();
  frame.StartButton()->click();
  ASSERT_TRUE(frame.IsBroadcasting()) << prompts_.errors.join('\n').toStdString();
  {
    // The inner block ends this player before the second Start, so the next broadcast begins
    // without a client left from the first.
    DecodedTimeline player(Url(), DecodedTimeline::Kind::Video);
    ASSERT_TRUE(Decodes(player)) << player.Errors().toStdString();
    // Stop all has to come after saving has given up, because stopping in that state is what is
    // tested. The players are served before and after this point.
    ASSERT_TRUE(WaitFor([&] { return Log().contains(QLatin1String("Err - Saving stopped: ")); }, seconds(20)))
        << Log().toStdString();

    window_->Stopallmediasources1Click();
    // Stop all ends the preview too, hence "Broadcast OFF" and not the "Preview" caption that
    // stopping a single broadcast leaves.
    EXPECT_EQ(frame.Core()->Caption(), QStringLiteral("Media Source 1 - Broadcast OFF"));
    EXPECT_FALSE(frame.IsBroadcasting());
    // This message would mean that the stop had waited for the saved file and run out of time.
    EXPECT_FALSE(Log().contains(QLatin1String("could not be finished in time"))) << Log().toStdString();
  }

  // Drops what was reported earlier, so a failure message below shows only errors of the second
  // Start.
  prompts_.errors.clear();
  frame.StartButton()->click();
  ASSERT_TRUE(frame.IsBroadcasting()) << prompts_.errors.join('\n').toStdString() << "\n" << Log().toStdString();
  EXPECT_EQ(frame.Core()->Caption(), QStringLiteral("Media Source 1 - Broadcast ON"));
  DecodedTimeline player(Url(), DecodedTimeline::Kind::Video);
  EXPECT_TRUE(Decodes(player)) << player.Errors().toStdString();
  // Stop all had ended the preview as well, so this shows that Start brought back both.
  EXPECT_TRUE(PreviewMoves(frame)) << "the preview runs beside the broadcast";
  frame.Stopbroadcast1Click();
}

}  // namespace
}  // namespace vantora::test
