/*
 * Saves and loads sessions through the window's menu handlers, with the file dialogs answered from
 * queues. Tests queue the answers first, call the handler, then compare the dialogs shown, the
 * store, the frames and the file name that the window remembers. Loading first asks whether to
 * save and then drops the sources in use, so the answer to that question has to be queued as well.
 */
#include <QAction>

#include "app/MainWindowFixture.h"

namespace vantora::test {
namespace {

TEST_F(MainWindowTest, SaveSessionAsksOnceThenWritesWithoutADialog) {
  window_->Addnewsource1Click();
  const QString path = dir_.filePath(QStringLiteral("mine"));
  prompts_.fileAnswers = {path};
  window_->Savesession1Click();
  ASSERT_EQ(prompts_.saveDialogs.size(), 1);
  EXPECT_EQ(prompts_.saveDialogs[0].title, "Save Keldor Vantora Session");
  EXPECT_EQ(prompts_.saveDialogs[0].initialPath, "Untitled.vsn");
  EXPECT_EQ(prompts_.saveDialogs[0].filterName, "Keldor Vantora Session");
  EXPECT_EQ(prompts_.saveDialogs[0].pattern, "*.vsn");
  // The path was given without an ending, so the window has to add .vsn itself.
  EXPECT_EQ(window_->SessionFileName, path + QStringLiteral(".vsn"));
  EXPECT_TRUE(QFile::exists(path + QStringLiteral(".vsn")));

  window_->Savesession1Click();
  EXPECT_EQ(prompts_.saveDialogs.size(), 1);
  EXPECT_TRUE(prompts_.errors.isEmpty());
}

TEST_F(MainWindowTest, SaveAsLeavesTheNextSaveAsking) {
  const QString path = dir_.filePath(QStringLiteral("as.vsn"));
  // The second answer cancels the dialog that the later save is expected to open.
  prompts_.fileAnswers = {path, std::nullopt};
  window_->Savesessionas1Click();
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_FALSE(window_->SessionHasFileName);
  window_->Savesession1Click();
  ASSERT_EQ(prompts_.saveDialogs.size(), 2);
  EXPECT_EQ(prompts_.saveDialogs[1].initialPath, path);
}

TEST_F(MainWindowTest, LoadingASessionReplacesTheSources) {
  window_->Addnewsource1Click();
  const QString path = dir_.filePath(QStringLiteral("two.vsn"));
  store_->WriteInteger(QStringLiteral("Session\\MediaSource2\\MediaSourceType"), 0);
  // The stored count of 5 is wrong on purpose: the file defines sources 1 and 2, and after loading
  // the count must read 2.
  store_->WriteInteger(QStringLiteral("Session\\MediaSourceCount"), 5);
  prompts_.fileAnswers = {path};
  window_->Savesessionas1Click();

  prompts_.confirmAnswers = {false};
  prompts_.fileAnswers = {path};
  window_->Load1Click();
  EXPECT_EQ(prompts_.confirmations.last(), "Do you want to save this Keldor Vantora session before continuing ?");
  EXPECT_EQ(prompts_.openDialogs.last().title, "Open Keldor Vantora Session");
  ASSERT_TRUE(Frame(1) && Frame(2));
  // One frame from the first add plus two from the load make 3; reusing the first would give 2.
  EXPECT_EQ(frames_.size(), 3) << "both sources are created anew";
  EXPECT_EQ(Frame(2)->SourceType, MediaSourceFrame::CaptureDevice);
  EXPECT_EQ(store_->ReadInteger(QStringLiteral("Session\\MediaSourceCount"), 0), 2);
  EXPECT_FALSE(window_->AddNewSourceAction()->isEnabled());
  EXPECT_TRUE(window_->SessionHasFileName);
  EXPECT_TRUE(Log().contains(": Inf - Loading Mediasources from: two.vsn\r\n"));
  EXPECT_TRUE(Log().contains(": Inf - MediaSources count: 2\r\n"));
}

TEST_F(MainWindowTest, CancelledOpenLeavesNoSourcesAndAllowsAddingSourceOne) {
  window_->Addnewsource1Click();
  window_->Addnewsource1Click();
  prompts_.confirmAnswers = {false};
  // No file answer is queued, which leaves the open dialog cancelled.
  window_->Load1Click();
  EXPECT_EQ(Frame(1), nullptr);
  EXPECT_EQ(Frame(2), nullptr);
  EXPECT_EQ(window_->NextSourceNumber, 1);
  EXPECT_TRUE(window_->AddNewSourceAction()->isEnabled());
  EXPECT_EQ(store_->ReadInteger(QStringLiteral("Session\\MediaSourceCount"), 0), 2) << "the store keeps the values";
}

TEST_F(MainWindowTest, DamagedSessionFileIsReportedAndThePreviousSessionStays) {
  window_->Addnewsource1Click();
  const QString path = dir_.filePath(QStringLiteral("bad.vsn"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A is closed by B, so the text is not well-formed XML and parsing has to fail.
    f.write("<Configuration><Session><A>1</B></Session></Configuration>");
  }
  prompts_.confirmAnswers = {false};
  prompts_.fileAnswers = {path};
  window_->Load1Click();
  ASSERT_EQ(prompts_.errors.size(), 1);
  EXPECT_TRUE(prompts_.errors[0].contains(QStringLiteral("is not a valid session file")));
  // The value written by the wizard is still there, so the failed load has not emptied the store.
  EXPECT_EQ(store_->ReadString(QStringLiteral("Session\\MediaSource1\\MediaSourceFile"), QString()), "/clip1.avi");
  EXPECT_FALSE(window_->SessionHasFileName);
  EXPECT_TRUE(window_->AddNewSourceAction()->isEnabled());
}

}  // namespace
}  // namespace vantora::test
