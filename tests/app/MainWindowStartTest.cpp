#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/VantoraMain.h"
#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "config/RegistryConfigStore.h"

namespace vantora {
namespace {

std::unique_ptr<ConfigStore> StoreIn(const QTemporaryDir& dir, bool alwaysOnTop) {
  auto store = std::make_unique<RegistryConfigStore>(dir.filePath(QStringLiteral("registry.sqlite")));
  store->WriteBoolean(QStringLiteral("AlwaysOnTop"), alwaysOnTop);
  return store;
}

TEST(MainWindowStart, CreationRunsTheStartUpSteps) {
  QTemporaryDir dir;
  SetProgramFolder(dir.path());
  for (bool onTop : {false, true}) {
    TVantora_Main window(StoreIn(dir, onTop), false);
    EXPECT_EQ(window.windowTitle(), "Keldor Vantora");
    EXPECT_EQ(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
    EXPECT_EQ(window.NextSourceNumber(), 1);
    EXPECT_EQ(window.HelpFile(), dir.path() + QStringLiteral("/help/splash.html"));
  }
  SetLogEnabled(false);
  SetProgramFolder(QString());
}

TEST(MainWindowStart, BringToFrontLeavesAHiddenWindowHidden) {
  QTemporaryDir dir;
  SetProgramFolder(dir.path());
  TVantora_Main window(StoreIn(dir, false), true);
  EXPECT_TRUE(window.StartSilent());
  window.BringToFront();
  EXPECT_TRUE(window.isHidden());
  window.show();
  window.showMinimized();
  window.BringToFront();
  EXPECT_FALSE(window.isMinimized());
  SetLogEnabled(false);
  SetProgramFolder(QString());
}

}  // namespace
}  // namespace vantora
