/*
 * Drives the main window through adding, reconfiguring, stopping and closing sources, and checks
 * its status line, layout and menus. Tests call a handler or emit a frame's request, then compare
 * the frames, the store, the wizard calls and the log. A reconfigure request is delivered through
 * the event loop, so tests that emit one wait for its effect, while direct calls are checked at
 * once.
 */
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>

#include "app/MainWindowFixture.h"
#include "support/MemoryStore.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

TEST_F(MainWindowTest, AddingTwoSourcesPlacesThemSideBySideAndDisablesAdding) {
  window_->Addnewsource1Click();
  window_->Addnewsource1Click();
  ASSERT_TRUE(Frame(1) && Frame(2));
  EXPECT_EQ(Frame(1)->pos(), QPoint(4, 5));
  EXPECT_EQ(Frame(2)->pos(), QPoint(216, 5));
  EXPECT_EQ(Frame(1)->objectName(), "Vantora_video1");
  EXPECT_EQ(Frame(2)->KeyPrefix, "Session\\MediaSource2");
  EXPECT_EQ(Frame(2)->SourceType, MediaSourceFrame::MediaFile);
  EXPECT_EQ(Source(1)->inits, 1);
  EXPECT_EQ(Frame(1)->starts, 1);
  EXPECT_FALSE(window_->AddNewSourceAction()->isEnabled());
  EXPECT_EQ(window_->NextSourceNumber, 3);
  ASSERT_EQ(wizardCalls_.size(), 2u);
  EXPECT_FALSE(wizardCalls_[0].skipWelcome);
  // The welcome page is for the first source; the second call must skip it.
  EXPECT_TRUE(wizardCalls_[1].skipWelcome);
  EXPECT_TRUE(Log().contains(": -------------------------------\r\n"));
  EXPECT_TRUE(Log().contains(": Inf - Loading Media Source: 2\r\n"));
}

TEST_F(MainWindowTest, CancelledWizardStartsTheSessionWithoutAFrame) {
  wizardAnswers_ = {false};
  window_->Addnewsource1Click();
  EXPECT_EQ(window_->MediaSource(1), nullptr);
  // The session counts as started although no source was made, which is why closing asks about
  // saving it.
  EXPECT_TRUE(window_->SessionStarted);
  EXPECT_TRUE(window_->AddNewSourceAction()->isEnabled());
  window_->close();
  EXPECT_EQ(prompts_.confirmations,
            QStringList{QStringLiteral("Do you want to save this session before closing Keldor Vantora ?")});
}

TEST_F(MainWindowTest, UnknownSourceTypeCountsAsCaptureDevice) {
  window_->Addnewsource1Click();
  store_->WriteInteger(QStringLiteral("Session\\MediaSource2\\MediaSourceType"), 5);
  // The type is written and the source loaded directly, so the wizard plays no part. Source 3
  // below is beyond the two places and must leave nothing behind.
  window_->LoadMediaSource(2);
  EXPECT_EQ(Frame(2)->SourceType, MediaSourceFrame::CaptureDevice);
  window_->LoadMediaSource(3);
  EXPECT_EQ(window_->MediaSource(3), nullptr);
}

TEST_F(MainWindowTest, ReconfigureRequestRebuildsThatSource) {
  window_->Addnewsource1Click();
  window_->Addnewsource1Click();
  // Marks the old settings; the default of "gone" below comes back only if the value was removed.
  store_->WriteString(QStringLiteral("Session\\MediaSource2\\Settings\\DeviceName"), QStringLiteral("old"));
  // Valid until the request is carried out; the rebuilt frame has to be fetched again with
  // Frame(2).
  RecordingFrame* old = Frame(2);
  prompts_.confirmAnswers = {true};
  old->RequestReconfigure(2);
  ASSERT_TRUE(WaitFor([&] { return wizardCalls_.size() == 3; }));
  EXPECT_TRUE(Log().contains(": Inf - CommandReceived: RECONFIGURE2\r\n"));
  EXPECT_EQ(wizardCalls_.back().source, 2);
  EXPECT_FALSE(wizardCalls_.back().skipWelcome);
  ASSERT_NE(Frame(2), nullptr);
  EXPECT_EQ(Frame(2)->pos(), QPoint(216, 5));
  EXPECT_EQ(frames_.size(), 3);
  EXPECT_EQ(store_->ReadString(QStringLiteral("Session\\MediaSource2\\Settings\\DeviceName"), QStringLiteral("gone")),
            "gone");
  EXPECT_EQ(prompts_.confirmations.last(),
            "Do you want to reconfigure current media source ?\nNote: All settings for this media source will be lost.");
}

// Settings that cannot be removed are still the source's: it comes back as
// it was, the reason is shown and the window goes on.
TEST_F(MainWindowTest, ReconfiguringOnAStoreThatCannotBeWrittenKeepsTheSourceAndSaysWhy) {
  auto store = std::make_unique<MemoryStore>();
  // Keeps access to the store after it moves into the window, so the test can make it read-only
  // once the source has been added.
  MemoryStore& locked = *store;
  Reopen(std::move(store));
  window_->Addnewsource1Click();
  ASSERT_NE(Frame(1), nullptr);
  locked.writable = false;
  prompts_.confirmAnswers = {true};
  Frame(1)->RequestReconfigure(1);
  ASSERT_TRUE(WaitFor([&] { return !prompts_.errors.isEmpty(); }));
  EXPECT_EQ(prompts_.errors, QStringList{QStringLiteral(
                                 "The settings of media source 1 could not be removed:\n"
                                 "attempt to write a readonly database")});
  EXPECT_TRUE(Log().contains(
      "Err - The settings of media source 1 could not be removed: attempt to write a readonly database\r\n"));
  EXPECT_EQ(wizardCalls_.size(), 1u) << "no wizard over settings that are still there";
  ASSERT_NE(Frame(1), nullptr);
  EXPECT_EQ(Frame(1)->starts, 1);
  EXPECT_EQ(store_->ReadString(keys::SourceKey(1) + keys::MediaSourceFile, QString()), "/clip1.avi");
  EXPECT_TRUE(window_->isEnabled());
}

TEST_F(MainWindowTest, ReconfigureAnsweredNoOrCancelled) {
  window_->Addnewsource1Click();
  prompts_.confirmAnswers = {false};
  window_->ReconfigureMediaSource(1);
  // A No leaves the frame as it was: a rebuild would have made the list 2 long.
  EXPECT_EQ(frames_.size(), 1);
  EXPECT_NE(Frame(1), nullptr);

  prompts_.confirmAnswers = {true};
  // The settings are removed before the wizard runs, so cancelling it leaves neither frame nor
  // values. The next number stays 2, and adding is still allowed.
  wizardAnswers_ = {false};
  window_->ReconfigureMediaSource(1);
  EXPECT_EQ(Frame(1), nullptr);
  EXPECT_TRUE(store_->ListValues(QStringLiteral("Session\\MediaSource1")).isEmpty());
  EXPECT_EQ(window_->NextSourceNumber, 2);
  EXPECT_TRUE(window_->AddNewSourceAction()->isEnabled());
}

TEST_F(MainWindowTest, RefreshIsLoggedAndAGoneFramesReconfigureIsDropped) {
  window_->Addnewsource1Click();
  RecordingFrame* frame = Frame(1);
  frame->RequestRefresh();
  EXPECT_TRUE(prompts_.confirmations.isEmpty()) << "nothing else happens";
  EXPECT_TRUE(Log().contains(": Inf - CommandReceived: REFRESH\r\n"));

  // Queued, and its frame goes before it is delivered.
  frame->RequestReconfigure(1);
  // Deleted before the event loop runs. The request is still logged, but with no frame left it
  // must not ask or open the wizard.
  window_->DeleteMediaSource(1);
  ASSERT_TRUE(WaitFor([&] { return Log().contains(": Inf - CommandReceived: RECONFIGURE1\r\n"); }));
  EXPECT_TRUE(prompts_.confirmations.isEmpty());
  EXPECT_EQ(wizardCalls_.size(), 1u);
}

TEST_F(MainWindowTest, StopAllHaltsLoadedSourcesAndSkipsEmptySlots) {
  window_->Addnewsource1Click();
  window_->Stopallmediasources1Click();
  EXPECT_EQ(Source(1)->halts, 1);
}

TEST_F(MainWindowTest, StatusLineSumsConnectionsAndCountsBroadcasts) {
  window_->Addnewsource1Click();
  window_->Timer1Timer();
  EXPECT_EQ(window_->StatusPanelText(1), "Number of Connections: 0");
  EXPECT_EQ(window_->StatusPanelText(2), " Broadcasting from 0 media sources");

  window_->Addnewsource1Click();
  Source(1)->broadcasting = true;
  Source(1)->connections = 3;
  // A source whose count fails adds nothing to the sum and must not hide the 3 of the other.
  Source(2)->countFails = true;
  window_->Timer1Timer();
  // The second tick shows that the sum starts afresh: carrying over would give 6.
  window_->Timer1Timer();
  EXPECT_EQ(window_->StatusPanelText(1), "Number of Connections: 3");
  EXPECT_EQ(window_->StatusPanelText(2), " Broadcasting from 1 media source");
  // The load varies from run to run, so the form is checked, not the figure.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^CPU Usage: \\d{1,3}%$")).match(window_->StatusPanelText(0)).hasMatch())
      << window_->StatusPanelText(0).toStdString();
}

TEST_F(MainWindowTest, AtTheMinimumWidthTheStatusPanelsDoNotOverlap) {
  window_->show();
  // Taken before a source exists, as the size to compare with after the skin is applied again.
  const qreal type = window_->statusBar()->findChild<QLabel*>()->font().pointSizeF();
  // A source's frame re-applies the skin to the window.
  window_->Addnewsource1Click();
  window_->resize(window_->minimumSize());
  // Waits for the resize to arrive, then updates the texts and lets pending layout events run, so
  // the geometry read below belongs to the new width and texts.
  ASSERT_TRUE(WaitFor([&] { return window_->width() == window_->minimumWidth(); }));
  window_->Timer1Timer();
  QCoreApplication::processEvents();
  const QList<QLabel*> panels = window_->statusBar()->findChildren<QLabel*>();
  ASSERT_EQ(panels.size(), 5);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(panels[i]->font().pointSizeF(), type) << "the status line keeps its type once a source exists";
    const QRect shown = panels[i]->geometry();
    EXPECT_GE(shown.width(), panels[i]->fontMetrics().horizontalAdvance(panels[i]->text())) << i;
    EXPECT_LE(shown.right(), window_->statusBar()->width()) << panels[i]->text().toStdString();
    // The first three panels are each compared with the ones after them, 4 + 3 + 2 = 9 pairs in
    // all; hidden panels and those of no width are passed over, since they cannot cover anything.
    for (int j = i + 1; j < 5; ++j)
      if (panels[j]->isVisible() && panels[j]->width() > 0) {
        EXPECT_FALSE(shown.intersects(panels[j]->geometry())) << i << j;
      }
  }
}

TEST_F(MainWindowTest, ClosingTearsDownSourcesAndDeletesTheSession) {
  store_->WriteBoolean(QStringLiteral("AlwaysOnTop"), true);
  window_->Addnewsource1Click();
  store_->WriteInteger(QStringLiteral("Session\\MediaSource2\\MediaSourceType"), 0);
  window_->LoadMediaSource(2);
  RecordingFrame* file = Frame(1);
  RecordingFrame* capture = Frame(2);
  // Starts at -1 so that a callback that did not run is told apart from a source that was not
  // cleared, 0. The counts are read as the frame goes, which proves that clearing came first.
  int fileClears = -1, tvClears = -1;
  file->beforeDestruction = [&](const RecordingFrame& f) { fileClears = f.source.fileClears; };
  capture->beforeDestruction = [&](const RecordingFrame& f) { tvClears = f.source.tvClears; };
  prompts_.confirmAnswers = {false};
  window_->close();
  EXPECT_EQ(fileClears, 1);
  EXPECT_EQ(tvClears, 1);
  EXPECT_TRUE(store_->ListValues(QStringLiteral("Session")).isEmpty());
  // A setting outside the session has to survive the removal.
  EXPECT_TRUE(store_->ReadBoolean(QStringLiteral("AlwaysOnTop"), false));
  // The closing line has to be the last one: nothing may be logged after it.
  EXPECT_TRUE(Log().endsWith(": --- Keldor Vantora is closing now ---\r\n"));
}

TEST_F(MainWindowTest, MenusAndLayout) {
  QStringList captions;
  for (QAction* menu : window_->menuBar()->actions()) {
    captions.append(menu->text());
    // Separators are written as a dash, so the flat list checks grouping and order along with the
    // texts.
    for (QAction* item : menu->menu()->actions()) captions.append(item->isSeparator() ? QStringLiteral("-") : item->text());
  }
  EXPECT_EQ(captions, QStringList({"Media Source", "Add new source...", "-", "Load Session ...", "Save Session",
                                   "Save Session As ...", "-", "Close", "Settings", "Program Settings",
                                   "Stop all media sources", "Help", "Keldor Vantora Help", "-", "About..."}));
  EXPECT_EQ(window_->minimumSize(), QSize(450, 310));
  EXPECT_EQ(window_->maximumSize(), QSize(660, 350));
  EXPECT_FALSE(window_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(window_->StatusPanelText(0), "CPU Usage: 100%");

  window_->KeldorVantoraHelp1Click();
  ASSERT_EQ(openedUrls_.size(), 1);
  EXPECT_EQ(openedUrls_[0].toLocalFile(), dir_.path() + QStringLiteral("/help/splash.html"));
  window_->About1Click();
  EXPECT_TRUE(prompts_.messages.last().contains(QStringLiteral("Version 1.91")));
}

}  // namespace
}  // namespace vantora::test
