/*
 * Opens real windows, moves, closes or minimises them, and checks what the form store keeps in a
 * database and what the next window takes from it. The settings component watches the window and
 * passes its geometry, visibility and state to the data component, which writes them under a key
 * built from the store key, the window's object name and a suffix. A marker value tells whether a
 * saved state exists at all. Saving happens when the user closes the window, when an option is
 * switched on later, or when the store is destroyed. The fixture reads and plants values directly
 * in the same database.
 */
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "components/Nuvisk_AppSettings.h"
#include "components/Nuvisk_DataSave.h"
#include "config/RegistryConfigStore.h"
#include "support/WaitFor.h"

namespace vantora {
namespace {

// A window like the main one: its component name, its size limits and the
// two components with all four options on.
struct StoredWindow {
  explicit StoredWindow(const QString& database) {
    // The object name is part of every stored key, as in "MainWindowVantora_Main_Width". Another
    // name would find none of the saved values.
    window.setObjectName(QStringLiteral("Vantora_Main"));
    // The limits allow widths from 450 to 660 and heights from 310 to 350. Sizes used in the tests
    // have to stay inside them unless a test is about the limits.
    window.setMinimumSize(450, 310);
    window.setMaximumSize(660, 350);
    window.resize(655, 310);
    window.move(30, 40);
    settings = new TNuvisk_AppSettings(window);
    store = new TNuvisk_DataSave(&window);
    store->DataStore.Section = QStringLiteral("MainWindow");
    store->DataStore.Registry.SetPath(QStringLiteral("Software/Keldor Vantora"));
    store->DataStore.Registry.DatabaseFile = database;
    // Options set before the store is, as at creation: nothing is saved yet.
    settings->FormStore.StoreKey = QStringLiteral("MainWindow");
    settings->FormStore.SetSize(true);
    settings->FormStore.SetLocation(true);
    settings->FormStore.SetState(true);
    settings->FormStore.SetVisible(true);
    settings->FormStore.SetStore(store);
    // When this returns, a saved state has been applied, so tests can look at the window at once
    // without running the event loop.
    settings->Loaded();
  }

  QWidget window;
  TNuvisk_AppSettings* settings = nullptr;
  TNuvisk_DataSave* store = nullptr;
};

class FormStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  QString Database() const { return dir_.filePath(QStringLiteral("registry.sqlite")); }
  QString Value(const QString& suffix) const {
    return RegistryConfigStore(Database())
        .ReadString(QStringLiteral("MainWindow\\MainWindowVantora_Main") + suffix, QStringLiteral("<none>"));
  }
  // The marker is a value named like the store key, and it has to hold that same text for a saved
  // state to be loaded.
  QString Marker() const {
    return RegistryConfigStore(Database()).ReadString(QStringLiteral("MainWindow\\MainWindow"), QStringLiteral("<none>"));
  }
  void Store(const QString& suffix, const QString& text) const {
    RegistryConfigStore(Database()).WriteString(QStringLiteral("MainWindow\\MainWindowVantora_Main") + suffix, text);
  }
  // What a first run's close box leaves behind.
  void StoreSavedState(const QString& width, int left, int top) const {
    Store(QStringLiteral("_Width"), width);
    Store(QStringLiteral("_Height"), QStringLiteral("330"));
    Store(QStringLiteral("_Left"), QString::number(left));
    Store(QStringLiteral("_Top"), QString::number(top));
    Store(QStringLiteral("_Visible"), QStringLiteral("1"));
    // The window state is 2 for normal, 1 for minimised and 3 for maximised.
    Store(QStringLiteral("_WindowState"), QStringLiteral("2"));
    RegistryConfigStore(Database()).WriteString(QStringLiteral("MainWindow\\MainWindow"), QStringLiteral("MainWindow"));
  }

  QTemporaryDir dir_;
};

TEST_F(FormStoreTest, TheCloseBoxSavesWhatTheNextWindowRestores) {
  {
    // The inner block destroys this window before the second one opens, so the values can only
    // travel through the database.
    StoredWindow first(Database());
    // Building the window and setting its options must not save anything by itself.
    EXPECT_EQ(Marker(), "<none>");
    first.window.show();
    first.window.resize(500, 320);
    first.window.move(60, 70);
    first.window.close();  // what the window system's close box does
  }
  EXPECT_EQ(Value(QStringLiteral("_Width")), "500");
  EXPECT_EQ(Value(QStringLiteral("_Height")), "320");
  EXPECT_EQ(Value(QStringLiteral("_Left")), "60");
  EXPECT_EQ(Value(QStringLiteral("_Top")), "70");
  // The window is hidden once closed, yet 1 is stored: the state is taken before the close hides
  // it. Otherwise the next start would show no window.
  EXPECT_EQ(Value(QStringLiteral("_Visible")), "1");
  EXPECT_EQ(Value(QStringLiteral("_WindowState")), "2");

  StoredWindow next(Database());
  EXPECT_EQ(next.window.size(), QSize(500, 320));
  EXPECT_EQ(next.window.pos(), QPoint(60, 70));
  // The test never calls show() on this window; the stored 1 makes it visible.
  EXPECT_TRUE(next.window.isVisible());
}

TEST_F(FormStoreTest, WithoutTheMarkerNothingIsLoaded) {
  StoreSavedState(QStringLiteral("500"), 60, 70);
  // The values stay complete and only the marker differs, so the marker alone decides that 500 by
  // 330 is not applied.
  RegistryConfigStore(Database()).WriteString(QStringLiteral("MainWindow\\MainWindow"), QStringLiteral("other"));
  QWidget window;
  window.setObjectName(QStringLiteral("Vantora_Main"));
  window.resize(655, 310);
  TNuvisk_AppSettings settings(window);
  TNuvisk_DataSave store;
  store.DataStore.Section = QStringLiteral("MainWindow");
  store.DataStore.Registry.DatabaseFile = Database();
  store.DataStore.Registry.SetPath(QStringLiteral("\\Software\\Keldor Vantora"));
  settings.FormStore.StoreKey = QStringLiteral("MainWindow");
  settings.FormStore.SetStore(&store);
  settings.Loaded();
  EXPECT_EQ(window.size(), QSize(655, 310));
  EXPECT_FALSE(window.isVisible());
}

TEST_F(FormStoreTest, TheProgramsOwnCloseWritesNothing) {
  StoreSavedState(QStringLiteral("500"), 60, 70);
  StoredWindow window(Database());
  window.window.show();
  window.window.resize(600, 340);
  // This closes the window as the close box does, but skips the saving. The new width of 600 is
  // lost and the planted 500 stays.
  window.settings->CloseByProgram();
  EXPECT_FALSE(window.window.isVisible());
  EXPECT_EQ(Value(QStringLiteral("_Width")), "500");
  EXPECT_EQ(Value(QStringLiteral("_Visible")), "1");
}

TEST_F(FormStoreTest, ClosedMaximizedOrMinimizedKeepsTheLastNormalGeometry) {
  for (const Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowMinimized}) {
    SCOPED_TRACE(state);
    // The state is planted again on each pass, because closing the window in the pass before
    // stored another window state.
    StoreSavedState(QStringLiteral("500"), 60, 70);
    StoredWindow window(Database());
    // The 660 by 350 limit would hold back a maximised window, so it is lifted first.
    window.window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window.window.setWindowState(state);
    window.window.show();
    window.window.close();
    // The width and position are those from before the window was maximised or minimised. Storing
    // the current ones would restore a window of full screen size.
    EXPECT_EQ(Value(QStringLiteral("_Width")), "500");
    EXPECT_EQ(Value(QStringLiteral("_Left")), "60");
    EXPECT_EQ(Value(QStringLiteral("_WindowState")), state == Qt::WindowMaximized ? "3" : "1");
    EXPECT_EQ(Value(QStringLiteral("_Visible")), "1");
  }
  // A window stored as minimised starts minimised.
  StoredWindow restored(Database());
  EXPECT_TRUE(restored.window.isMinimized());
}

TEST_F(FormStoreTest, AnUnreadableWidthKeepsTheDesignedOneAndTheRestStillApplies) {
  StoreSavedState(QStringLiteral("70x"), 60, 70);
  StoredWindow window(Database());
  // "70x" does not convert, so the default, the current width of 655, is used. The height of 330
  // and the position are read on their own and still apply.
  EXPECT_EQ(window.window.width(), 655);
  EXPECT_EQ(window.window.height(), 330);
  EXPECT_EQ(window.window.pos(), QPoint(60, 70));
}

TEST_F(FormStoreTest, AWidthBelowTheMinimumIsRaisedByTheWindowsLimits) {
  StoreSavedState(QStringLiteral("200"), 60, 70);
  StoredWindow window(Database());
  // The stored 200 is applied as a normal resize, which the window's minimum raises to 450.
  EXPECT_EQ(window.window.width(), 450);
}

TEST_F(FormStoreTest, APositionOffEveryScreenIsMovedOntoThePrimaryScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The position lies 2000 pixels to the right of and 1500 below the usable area, as when a second
  // monitor has been removed.
  StoreSavedState(QStringLiteral("500"), screen.right() + 2000, screen.bottom() + 1500);
  StoredWindow window(Database());
  // Only an overlap with the screen is required, not an exact place. The size has to survive the
  // move.
  EXPECT_TRUE(screen.intersects(QRect(window.window.pos(), window.window.size())));
  EXPECT_EQ(window.window.width(), 500);

  // A position partly on a screen is left alone.
  StoreSavedState(QStringLiteral("500"), screen.right() - 100, screen.top() + 10);
  StoredWindow partly(Database());
  EXPECT_EQ(partly.window.pos(), QPoint(screen.right() - 100, screen.top() + 10));
}

TEST_F(FormStoreTest, SwitchingAnOptionOnWhileRunningSaves) {
  StoredWindow window(Database());
  // Switching an option off saves nothing, so the marker is still missing.
  window.settings->FormStore.SetVisible(false);
  EXPECT_EQ(Marker(), "<none>");
  // Switching it on writes the whole state and not just the one option, so the width is there too.
  // Visible is 0 because the window was never shown.
  window.settings->FormStore.SetVisible(true);
  EXPECT_EQ(Marker(), "MainWindow");
  EXPECT_EQ(Value(QStringLiteral("_Width")), "655");
  EXPECT_EQ(Value(QStringLiteral("_Visible")), "0");
}

TEST_F(FormStoreTest, AStoreDestroyedFirstGetsTheWindowStateAndIsDropped) {
  StoredWindow window(Database());
  window.window.resize(520, 320);
  // The store writes the state one last time while it is being destroyed, and the settings then
  // forget their pointer. Without that the close below would use a deleted object.
  delete window.store;
  EXPECT_EQ(Value(QStringLiteral("_Width")), "520");
  EXPECT_EQ(window.settings->FormStore.Store(), nullptr);
  window.window.close();  // nothing left to save to, and no crash
}

TEST_F(FormStoreTest, MinimisingTheShownWindowRaisesSysMinimizeOnce) {
  StoredWindow window(Database());
  int minimized = 0;
  QObject::connect(window.settings, &TNuvisk_AppSettings::SysMinimize, [&] { ++minimized; });
  window.window.show();
  window.window.showMinimized();
  // The window is already minimised and only gains the active flag. This changes the state but is
  // not a new minimising, so the count stays at 1.
  window.window.setWindowState(Qt::WindowMinimized | Qt::WindowActive);
  EXPECT_EQ(minimized, 1);
  // Going back to normal arms the signal again, so the next minimising counts as the second.
  window.window.showNormal();
  window.window.showMinimized();
  EXPECT_EQ(minimized, 2);
}

}  // namespace
}  // namespace vantora
