// The main window with its notification-area icon, skin and stored window
// state: what start-up, minimising and closing do with them.

#include <QCoreApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QMenu>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/TVantora_Settings.h"
#include "app/TrayIcon.h"
#include "app/VantoraMain.h"
#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "components/Nuvisk_AppSettings.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "session/RecordingSource.h"
#include "source/MediaSourceFrame.h"
#include "app/SingleInstance.h"
#include "support/MemoryStore.h"
#include "support/ScriptedPrompts.h"
#include "support/WaitFor.h"
#include "TrayRecordingArea.h"

namespace vantora {
namespace {

// A frame with a title strip tagged 999, as the real frame has.
class StripFrame final : public MediaSourceFrame {
 public:
  // Gives the strip the tag that keeps it and its children out of the skin, so a test can check
  // the frame and its strip separately.
  explicit StripFrame(QWidget* parent) : MediaSourceFrame(parent) {
    setFixedSize(209, 226);
    strip = new QFrame(this);
    strip->setGeometry(2, 2, 205, 22);
    strip->setProperty("skinTag", 999);
  }
  QFrame* strip = nullptr;
  void SourceStarted() override {}
  void StartBroadcast() override {}
  bool IsBroadcasting() const override { return false; }
};

class TrayMainWindowTest : public ::testing::Test {
 protected:
  // Points the program folder and the configuration directory at the temporary directory before a
  // window is opened, so that log, skins and settings are found and written there.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    SetProgramFolder(dir_.path());
    // Whatever keeps the window's state on a store of another kind stays here.
    qputenv("VANTORA_CONFIG_DIR", dir_.path().toUtf8());
    // The skins lie beside the program.
    QDir().mkpath(dir_.filePath(QStringLiteral("skins")));
    for (const QString& name : QDir(QStringLiteral(VANTORA_SKINS_DIR)).entryList({QStringLiteral("*.qss")}))
      QFile::copy(QStringLiteral(VANTORA_SKINS_DIR "/") + name, dir_.filePath(QStringLiteral("skins/") + name));
  }
  // The window goes first, while the log, the program folder and the configuration directory it
  // may still use are the temporary ones.
  void TearDown() override {
    window_.reset();
    SetLogEnabled(false);
    SetProgramFolder(QString());
    qunsetenv("VANTORA_CONFIG_DIR");
  }

  // The same file that store_ has open: a value a test writes through store_ is seen by the
  // window, and the window's writes can be read back through store_.
  QString Database() const { return dir_.filePath(QStringLiteral("registry.sqlite")); }

  // withTray false: the system's notification area, which offscreen has none.
  // store: the settings database unless given.
  TVantora_Main& Open(bool silent, bool withTray = true, std::unique_ptr<ConfigStore> store = nullptr) {
    // The old window is destroyed before the new one is built, so two never exist together.
    // References from an earlier Open and the old area_ are invalid from here on.
    window_.reset();
    MainWindowServices services;
    services.prompts = &prompts_;
    services.createSource = [](ConfigStore&, int, SourceKind kind) { return std::make_unique<test::RecordingSource>(kind); };
    services.createFrame = [](QWidget* parent, ConfigStore&, SessionSource&) { return new StripFrame(parent); };
    // Acts as a wizard that was completed: it stores the number of sources and reports success. It
    // writes to store_, also when the window was given another store.
    services.runWizard = [this](QWidget*, ConfigStore&, int n, bool) {
      store_.WriteInteger(keys::MediaSourceCount, n);
      return true;
    };
    // The function is copied here, so a test has to set showSettings_ before it calls Open; a
    // later change would not reach the window.
    services.showProgramSettings = showSettings_;
    if (withTray)
      services.createTrayArea = [this]() -> std::unique_ptr<TrayArea> {
        // The window takes ownership of the area; area_ merely looks at it.
        auto area = std::make_unique<test::TrayRecordingArea>(true);
        area_ = area.get();
        return area;
      };
    if (!store) store = std::make_unique<RegistryConfigStore>(Database());
    window_ = std::make_unique<TVantora_Main>(std::move(store), services, silent);
    // The constructor decides whether the window is to appear, and showing it is left to the
    // caller. A silent start with a tray therefore stays hidden.
    if (window_->ShownAtStart()) window_->show();
    return *window_;
  }
  QString Stored(const QString& suffix) const {
    return store_.ReadString(QStringLiteral("MainWindow\\MainWindowVantora_Main") + suffix, QStringLiteral("<none>"));
  }
  QByteArray Log() const {
    QFile f(LogFilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
  RegistryConfigStore store_{dir_.filePath(QStringLiteral("registry.sqlite"))};
  test::ScriptedPrompts prompts_;
  test::TrayRecordingArea* area_ = nullptr;
  std::function<void(QDialog&)> showSettings_;
  // Declared last so that it is destroyed before the prompts, the store and the temporary
  // directory it works with.
  std::unique_ptr<TVantora_Main> window_;
};

TEST_F(TrayMainWindowTest, SilentInAnyCaseStartsWithOnlyTheIcon) {
  TVantora_Main& window = Open(true);
  EXPECT_FALSE(window.ShownAtStart());
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(area_->hint, "Keldor Vantora");
  // The default item of the tray menu is the way back to a window that was not shown at start-up.
  window.CoolTrayIcon1().DefaultItem()->trigger();
  EXPECT_TRUE(window.isVisible());
}

TEST_F(TrayMainWindowTest, SilentClosingADialogFromTheTrayKeepsTheProgramAndOnlyTheWindowsCloseEndsIt) {
  // Shows and closes the dialog at once. With the main window hidden this is the last visible
  // window closing, which by Qt's default would end the application.
  showSettings_ = [](QDialog& dialog) {
    dialog.show();
    dialog.close();
  };
  TVantora_Main& window = Open(true);
  QAction* settings = nullptr;
  for (QAction* a : window.CoolTrayIcon1().PopupMenu2()->actions())
    if (a->text() == QLatin1String("Settings")) settings = a;
  ASSERT_NE(settings, nullptr);
  bool ranOnAfterTheDialog = false;
  // Queued so that it runs inside exec() below, as a click in the tray menu would.
  QTimer::singleShot(0, settings, &QAction::trigger);
  // If closing the dialog ended the event loop, this would not run and the flag would stay false.
  // Otherwise it closes the main window, which must end the loop.
  QTimer::singleShot(300, &window, [&] {
    ranOnAfterTheDialog = true;
    window.close();
  });
  // Stops a run in which closing the window fails to end the loop; the exit code 2 then fails the
  // check for 0.
  QTimer::singleShot(15000, &window, [] { QCoreApplication::exit(2); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_TRUE(ranOnAfterTheDialog);
}

TEST_F(TrayMainWindowTest, SilentWithoutANotificationAreaStartsShownAndSaysSo) {
  // Without a tray area of its own the window uses the system's, and the silent start must give
  // way because nothing would be left to bring the window back.
  TVantora_Main& window = Open(true, false);
  EXPECT_TRUE(window.ShownAtStart());
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(Log().contains("Inf - No notification area on this desktop"));
}

TEST_F(TrayMainWindowTest, FirstMinimiseIntoTheTrayShowsTheBalloonOnce) {
  // Written before the window opens, because the tray switch is taken from the store at start-up.
  store_.WriteBoolean(keys::MinimizeSystray, true);
  TVantora_Main& window = Open(false);
  window.showMinimized();
  EXPECT_TRUE(test::WaitFor([&] { return !window.isVisible(); }));
  ASSERT_EQ(area_->balloons.size(), 1);
  EXPECT_EQ(area_->balloons.front(),
            "Keldor Vantora|Keldor Vantora has minimized to the systray for faster access on next use. DoubleClick "
            "on this icon to open Keldor Vantora.|10000");
  // This stored flag is what keeps the balloon from coming back; the second round below minimises
  // again and still counts one.
  EXPECT_TRUE(store_.ReadBoolean(keys::MinimizeMessage, false));

  emit area_->doubleClicked();
  EXPECT_TRUE(window.isVisible());
  window.showMinimized();
  EXPECT_TRUE(test::WaitFor([&] { return !window.isVisible(); }));
  EXPECT_EQ(area_->balloons.size(), 1);
}

TEST_F(TrayMainWindowTest, FirstMinimiseOnAStoreThatCannotBeWrittenShowsTheErrorOnceAndGoesOn) {
  auto store = std::make_unique<test::MemoryStore>();
  // Keeps access to the store after its ownership moves to the window, valid as long as that
  // window exists.
  test::MemoryStore& locked = *store;
  store->WriteBoolean(keys::MinimizeSystray, true);
  TVantora_Main& window = Open(false, true, std::move(store));
  // Locked only after start-up, so that the failure comes from the minimise, which tries to record
  // that the balloon was shown.
  locked.writable = false;
  window.showMinimized();
  EXPECT_TRUE(test::WaitFor([&] { return !window.isVisible(); }));
  EXPECT_EQ(area_->balloons.size(), 1);
  // The prompt puts the reason on a line of its own, while the log keeps it on the same line, with
  // a space in place of the line break.
  EXPECT_EQ(prompts_.errors,
            QStringList{QStringLiteral("The settings could not be saved:\nattempt to write a readonly database")});
  EXPECT_TRUE(Log().contains("Err - The settings could not be saved: attempt to write a readonly database\r\n"));

  window.CoolTrayIcon1().DefaultItem()->trigger();
  EXPECT_TRUE(window.isVisible());
  window.showMinimized();
  EXPECT_TRUE(test::WaitFor([&] { return !window.isVisible(); }));
  // The flag could not be stored, so this time the window must remember within the run that
  // balloon and error were already shown.
  EXPECT_EQ(area_->balloons.size(), 1) << "the balloon once a run";
  EXPECT_EQ(prompts_.errors.size(), 1);
}

// A second start asks the running copy over its socket, as main() connects
// it: a window minimised into the tray, or started there with --silent,
// comes back.
TEST_F(TrayMainWindowTest, ASecondStartBringsBackAWindowHiddenInTheTray) {
  store_.WriteBoolean(keys::MinimizeSystray, true);
  const QString path = dir_.filePath(QStringLiteral("Keldor_Vantora_EXE"));
  SingleInstance running(path);
  ASSERT_TRUE(running.TryBecomePrimary());
  // Plays one second start. The instance lives until the end of the lambda, so each call connects
  // to the running copy afresh.
  const auto secondStart = [&] {
    SingleInstance second(path);
    EXPECT_FALSE(second.TryBecomePrimary());
    EXPECT_TRUE(second.NotifyPrimary());
  };

  TVantora_Main& minimised = Open(false);
  QObject::connect(&running, &SingleInstance::activationRequested, &minimised, &TVantora_Main::BringToFront);
  minimised.showMinimized();
  ASSERT_TRUE(test::WaitFor([&] { return !minimised.isVisible(); }));
  secondStart();
  // The request arrives through the event loop, and the window must be both visible and no longer
  // minimised.
  EXPECT_TRUE(test::WaitFor([&] { return minimised.isVisible() && !minimised.isMinimized(); }));

  // Destroys the first window, and with it its connection to `running`, so the next request
  // reaches the silent window alone.
  TVantora_Main& silent = Open(true);
  QObject::connect(&running, &SingleInstance::activationRequested, &silent, &TVantora_Main::BringToFront);
  ASSERT_FALSE(silent.isVisible());
  secondStart();
  EXPECT_TRUE(test::WaitFor([&] { return silent.isVisible(); }));
}

TEST_F(TrayMainWindowTest, WithMinimizeSystrayOffMinimisingKeepsTheTaskBarEntryAndNoBalloon) {
  TVantora_Main& window = Open(false);
  window.showMinimized();
  QCoreApplication::processEvents();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(area_->balloons.isEmpty());
  // The message was not shown, so it must not be marked as shown; the first real minimise into the
  // tray still gets its balloon.
  EXPECT_FALSE(store_.ReadBoolean(keys::MinimizeMessage, false));
}

TEST_F(TrayMainWindowTest, TheCloseBoxSavesTheWindowStateAndTheNextWindowRestoresIt) {
  TVantora_Main& first = Open(false);
  // Opening a window stores no state by itself, so the values read after close() come from
  // closing.
  EXPECT_EQ(Stored(QStringLiteral("_Width")), "<none>");
  first.resize(500, 330);
  first.move(40, 50);
  first.close();
  EXPECT_EQ(Stored(QStringLiteral("_Width")), "500");
  EXPECT_EQ(Stored(QStringLiteral("_Height")), "330");
  EXPECT_EQ(Stored(QStringLiteral("_WindowState")), "2");
  EXPECT_EQ(store_.ReadString(QStringLiteral("MainWindow\\MainWindow"), {}), "MainWindow");

  // Opens on the same database, so size and position can come only from what the first window
  // saved; the first one is destroyed by this call.
  TVantora_Main& next = Open(false);
  EXPECT_EQ(next.size(), QSize(500, 330));
  EXPECT_EQ(next.pos(), QPoint(40, 50));
}

TEST_F(TrayMainWindowTest, TheMenusCloseSavesNothing) {
  TVantora_Main& window = Open(false);
  window.resize(500, 330);
  QAction* close = nullptr;
  // The tray menu has an action called "Close" too. It is left out by its parent, so the one
  // triggered belongs to the window's own menu.
  for (QAction* action : window.findChildren<QAction*>())
    if (action->text() == "Close" && action->parent() != static_cast<QObject*>(window.CoolTrayIcon1().PopupMenu2())) close = action;
  ASSERT_NE(close, nullptr);
  close->trigger();
  EXPECT_FALSE(window.isVisible());
  // Unlike close(), the menu command hides the window without writing its state, although the size
  // was changed before.
  EXPECT_EQ(Stored(QStringLiteral("_Width")), "<none>");
  EXPECT_EQ(store_.ReadString(QStringLiteral("MainWindow\\MainWindow"), QStringLiteral("<none>")), "<none>");
}

TEST_F(TrayMainWindowTest, AlwaysOnTopFromProgramSettingsTakesEffectAtTheNextStart) {
  showSettings_ = [](QDialog& dialog) {
    // The window hands over its settings dialog as a plain QDialog; the cast is valid because that
    // dialog is a TVantora_Settings.
    auto& settings = static_cast<TVantora_Settings&>(dialog);
    settings.show();
    settings.CheckBox1->setChecked(true);
    settings.CheckBox2->setChecked(true);
    settings.OKBut->click();
  };
  TVantora_Main& window = Open(false);
  // The dialog is opened through the menu action, so the callback above runs, and has clicked
  // OKBut, before trigger() returns.
  for (QAction* action : window.findChildren<QAction*>())
    if (action->text() == "Program Settings") action->trigger();
  EXPECT_TRUE(store_.ReadBoolean(keys::AlwaysOnTop, false));
  // The two boxes differ: the tray switch applies to the running icon at once, while the window
  // flag stays as it was until a new window reads the store.
  EXPECT_TRUE(window.CoolTrayIcon1().MinimizeToTray());
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(Open(false).windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(TrayMainWindowTest, TheStoredSkinIsAppliedAtShowAndReachesNewFramesButNotTheirStrips) {
  TVantora_Main& window = Open(false);
  EXPECT_TRUE(window.SkinData1().Active());  // no key: skin 1
  // The engine counts from 0, so stored skin 1 is its index 0.
  EXPECT_EQ(window.SkinData1().LoadedSkin(), 0);
  window.Addnewsource1Click();
  // The cast holds because createFrame in Open makes nothing but StripFrame objects.
  auto* frame = static_cast<StripFrame*>(window.MediaSource(1));
  ASSERT_NE(frame, nullptr);
  // The frame was created while the skin was already active, so this mark shows that adding a
  // source refreshes the skin.
  EXPECT_EQ(frame->property("skin").toString(), "on");
  EXPECT_FALSE(frame->strip->property("skin").isValid());

  store_.WriteInteger(keys::UsedSkin, 0);
  // The stored skin is read when the window is shown, so hiding and showing it is enough to apply
  // the 0 without a restart.
  window.hide();
  window.show();
  EXPECT_FALSE(window.SkinData1().Active());
  EXPECT_TRUE(window.styleSheet().isEmpty());
}

}  // namespace
}  // namespace vantora
