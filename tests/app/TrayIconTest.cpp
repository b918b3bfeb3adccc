/*
 * Checks the tray icon's hint, menu, balloon and window handling against a recording notification
 * area instead of the desktop's. The recording area is created available or unavailable, and that
 * decides whether minimising or a silent start may hide the window. Menu commands are callbacks
 * that note their names, so a test can see which ran and in what order.
 */
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/TrayIcon.h"
#include "support/WaitFor.h"
#include "TrayRecordingArea.h"

namespace vantora {
namespace {

class TrayIconTest : public ::testing::Test {
 protected:
  void SetUp() override { window_.resize(300, 200); }

  // Replaces any earlier icon. The icon owns the area, so area_ is a borrowed pointer that is
  // valid until the next call or the end of the test.
  TrayIcon& Tray(bool available) {
    auto area = std::make_unique<test::TrayRecordingArea>(available);
    area_ = area.get();
    TrayMenuCommands commands;
    commands.settings = [this] { ran_ << QStringLiteral("settings"); };
    commands.connections = [this] { ran_ << QStringLiteral("connections"); };
    commands.about = [this] { ran_ << QStringLiteral("about"); };
    commands.help = [this] { ran_ << QStringLiteral("help"); };
    commands.close = [this] { ran_ << QStringLiteral("close"); };
    tray_ = std::make_unique<TrayIcon>(window_, std::move(area), commands);
    return *tray_;
  }

  QWidget window_;
  test::TrayRecordingArea* area_ = nullptr;
  std::unique_ptr<TrayIcon> tray_;
  QStringList ran_;
};

TEST_F(TrayIconTest, IconWithHintAndMenuWhoseBoldDefaultItemShowsTheWindow) {
  TrayIcon& tray = Tray(true);
  EXPECT_EQ(area_->hint, "Keldor Vantora");
  ASSERT_EQ(area_->menu, tray.PopupMenu2());
  QStringList items;
  for (QAction* action : tray.PopupMenu2()->actions()) items << (action->isSeparator() ? QStringLiteral("-") : action->text());
  EXPECT_EQ(items, (QStringList{"Show Keldor Vantora", "Settings", "Connections...", "-", "&About ...", "Help",
                                "&Minimize", "Close"}));
  // The same action must be the menu's default item and the one the icon offers as DefaultItem, as
  // callers trigger the latter directly.
  EXPECT_EQ(tray.PopupMenu2()->defaultAction(), tray.DefaultItem());
  EXPECT_TRUE(tray.DefaultItem()->font().bold());

  // "Show Keldor Vantora" and "&Minimize" are passed over because they have no callback among the
  // commands and so leave nothing in ran_.
  for (QAction* action : tray.PopupMenu2()->actions())
    if (action->text() == "Settings" || action->text() == "Connections..." || action->text() == "&About ..." ||
        action->text() == "Help" || action->text() == "Close")
      action->trigger();
  EXPECT_EQ(ran_, (QStringList{"settings", "connections", "about", "help", "close"}));

  // The hint gains a second line for one or more viewers, with the singular for 1, and loses it
  // again at 0.
  tray.ShowViewerCount(1);
  EXPECT_EQ(area_->hint, "Keldor Vantora\n1 viewer");
  tray.ShowViewerCount(3);
  EXPECT_EQ(area_->hint, "Keldor Vantora\n3 viewers");
  tray.ShowViewerCount(0);
  EXPECT_EQ(area_->hint, "Keldor Vantora");

  // Both minimised and hidden, the state a window in the tray is in, so the double click has to
  // undo both.
  window_.showMinimized();
  window_.hide();
  emit area_->doubleClicked();
  EXPECT_TRUE(window_.isVisible());
  EXPECT_FALSE(window_.isMinimized());
}

TEST_F(TrayIconTest, MinimisingHidesTheWindowOnlyWithMinimizeToTrayOn) {
  TrayIcon& tray = Tray(true);
  tray.SetMinimizeToTray(false);
  window_.show();
  window_.showMinimized();
  // Gives a hide that was put off to the event loop the chance to happen; without this the check
  // could pass too early.
  QCoreApplication::processEvents();
  EXPECT_TRUE(window_.isVisible());

  window_.showNormal();
  tray.SetMinimizeToTray(true);
  window_.showMinimized();
  // Waits instead of checking at once, since the hide may come through the event loop.
  EXPECT_TRUE(test::WaitFor([&] { return !window_.isVisible(); }));
  tray.ShowNuviskOnline1Click();
  EXPECT_TRUE(window_.isVisible());
  EXPECT_FALSE(window_.isMinimized());
}

TEST_F(TrayIconTest, SilentStartKeepsTheWindowHiddenOnlyWhereANotificationAreaExists) {
  // Hiding needs both a silent start and an available area; the three lines cover both, no
  // silence, and no area.
  EXPECT_FALSE(Tray(true).StartupShowsWindow(true));
  EXPECT_TRUE(Tray(true).StartupShowsWindow(false));
  EXPECT_TRUE(Tray(false).StartupShowsWindow(true));
}

TEST_F(TrayIconTest, WithoutANotificationAreaTheWindowStaysOnTheTaskBar) {
  TrayIcon& tray = Tray(false);
  // The setting itself stays on; HidesOnMinimize combines it with the presence of an area and is
  // therefore false.
  EXPECT_TRUE(tray.MinimizeToTray());
  EXPECT_FALSE(tray.HidesOnMinimize());
  EXPECT_TRUE(area_->hint.isEmpty());
  window_.show();
  window_.showMinimized();
  QCoreApplication::processEvents();
  EXPECT_TRUE(window_.isVisible());
  // The return value tells the caller that no balloon was shown.
  EXPECT_FALSE(tray.ShowBalloon(QStringLiteral("t"), QStringLiteral("x"), 10));
  EXPECT_TRUE(area_->balloons.isEmpty());
}

}  // namespace
}  // namespace vantora
