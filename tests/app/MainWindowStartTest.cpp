/*
 * Checks how the main window comes up: its title and flags, the tooltip delay once shown, and its
 * return from hidden or minimised. Create() writes the one setting of interest into a store file,
 * hands the store to the window and passes the silent flag on. Prompts are the one service
 * supplied, so these tests stay away from adding sources.
 */
#include <QApplication>
#include <QStyle>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/HintPause.h"
#include "app/VantoraMain.h"
#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "config/RegistryConfigStore.h"
#include "support/ScriptedPrompts.h"

namespace vantora {
namespace {

class MainWindowStart : public ::testing::Test {
 protected:
  void SetUp() override { SetProgramFolder(dir_.path()); }
  void TearDown() override {
    SetLogEnabled(false);
    SetProgramFolder(QString());
  }
  std::unique_ptr<TVantora_Main> Create(bool alwaysOnTop, bool silent) {
    auto store = std::make_unique<RegistryConfigStore>(dir_.filePath(QStringLiteral("registry.sqlite")));
    store->WriteBoolean(QStringLiteral("AlwaysOnTop"), alwaysOnTop);
    MainWindowServices services;
    services.prompts = &prompts_;
    return std::make_unique<TVantora_Main>(std::move(store), services, silent);
  }

  QTemporaryDir dir_;
  test::ScriptedPrompts prompts_;
};

TEST_F(MainWindowStart, CreationRunsTheStartUpSteps) {
  // Both passes use the same store file; each window is destroyed at the end of its pass, and the
  // second Create() overwrites the flag.
  for (bool onTop : {false, true}) {
    auto window = Create(onTop, false);
    EXPECT_EQ(window->windowTitle(), "Keldor Vantora");
    EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
    EXPECT_EQ(window->NextSourceNumber, 1);
    EXPECT_FALSE(window->SessionStarted);
    EXPECT_EQ(window->HelpFile(), dir_.path() + QStringLiteral("/help/splash.html"));
  }
}

TEST_F(MainWindowStart, ShowingTheWindowSetsTheHintPause) {
  auto window = Create(false, false);
  window->show();
  EXPECT_EQ(HintPause(), 200);
  // Qt takes its tooltip delay from this style hint, so the pause has to reach the application's
  // style, not just HintPause().
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 200);
}

// A second start asks for the window: it comes back hidden or minimised.
TEST_F(MainWindowStart, BringToFrontShowsAHiddenOrMinimisedWindow) {
  auto window = Create(false, true);
  EXPECT_TRUE(window->StartSilent());
  ASSERT_TRUE(window->isHidden());
  window->BringToFront();
  EXPECT_TRUE(window->isVisible());
  window->showMinimized();
  window->BringToFront();
  EXPECT_FALSE(window->isMinimized());
}

}  // namespace
}  // namespace vantora
