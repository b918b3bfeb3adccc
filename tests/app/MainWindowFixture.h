/*
 * Lets tests drive the real main window with recording sources and frames, scripted prompts and a
 * scripted wizard in place of the live ones. SetUp fills services_ with callbacks that capture the
 * fixture, then Reopen() builds the window over a store file in the temporary folder. From there
 * the window calls back for its sources and frames, and the tests read what it did from the
 * recorded lists, the store and the log. The store moves into the window, so store_ is good only
 * while that window keeps it.
 */
#pragma once

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "app/VantoraMain.h"
#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "config/RegistryConfigStore.h"
#include "session/RecordingSource.h"
#include "source/MediaSourceFrame.h"
#include "support/ScriptedPrompts.h"

namespace vantora::test {

// A frame over a recording source.
class RecordingFrame final : public MediaSourceFrame {
 public:
  RecordingFrame(QWidget* parent, RecordingSource& source) : MediaSourceFrame(parent), source(source) {
    // At 209 wide, a frame placed at x 4 ends before x 213, clear of a second one at 216, where
    // the tests expect it.
    setFixedSize(209, 226);
  }
  // Runs while the frame is still whole: by `destroyed()` its members are gone.
  ~RecordingFrame() override {
    if (beforeDestruction) beforeDestruction(*this);
  }

  std::function<void(const RecordingFrame&)> beforeDestruction;
  RecordingSource& source;
  int starts = 0;

  void SourceStarted() override { ++starts; }
  void StartBroadcast() override { source.broadcasting = true; }
  bool IsBroadcasting() const override { return source.broadcasting; }

  void RequestReconfigure(int n) { emit reconfigureRequested(n); }
  void RequestRefresh() { emit refreshRequested(); }
};

class MainWindowTest : public ::testing::Test {
 protected:
  struct WizardCall {
    int source;
    bool skipWelcome;
  };

  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    SetProgramFolder(dir_.path());
    // Whatever keeps the window's state on a store of another kind stays here.
    qputenv("VANTORA_CONFIG_DIR", dir_.path().toUtf8());
    MainWindowServices& services = services_;
    services.prompts = &prompts_;
    services.createSource = [](ConfigStore&, int, SourceKind kind) { return std::make_unique<RecordingSource>(kind); };
    services.createFrame = [this](QWidget* parent, ConfigStore&, SessionSource& source) {
      auto* frame = new RecordingFrame(parent, static_cast<RecordingSource&>(source));
      frames_.append(frame);
      return frame;
    };
    services.runWizard = [this](QWidget*, ConfigStore&, int n, bool skipWelcome) {
      wizardCalls_.push_back({n, skipWelcome});
      // An empty queue means Finish, so a test queues an answer just for a run that it wants
      // cancelled; answers are used up from the front.
      const bool finish = wizardAnswers_.empty() || wizardAnswers_.front();
      if (!wizardAnswers_.empty()) wizardAnswers_.pop_front();
      if (finish) {
        // What the wizard's Finish writes that the main window relies on.
        store_->WriteInteger(keys::SourceKey(n) + keys::MediaSourceType, 1);
        store_->WriteString(keys::SourceKey(n) + keys::MediaSourceFile, QStringLiteral("/clip%1.avi").arg(n));
        store_->WriteInteger(keys::MediaSourceCount, n);
      }
      return finish;
    };
    services.openUrl = [this](const QUrl& url) {
      openedUrls_.append(url);
      return true;
    };
    Reopen(std::make_unique<RegistryConfigStore>(dir_.filePath(QStringLiteral("registry.sqlite"))));
  }
  // A new window on `store`.
  void Reopen(std::unique_ptr<ConfigStore> store) {
    // The old window goes first, taking its frames along, and the list of pointers to them is
    // emptied. Wizard calls and prompts are kept, so their counts run on.
    window_.reset();
    frames_.clear();
    store_ = store.get();
    window_ = std::make_unique<TVantora_Main>(std::move(store), services_, false);
  }
  void TearDown() override {
    window_.reset();
    SetLogEnabled(false);
    SetProgramFolder(QString());
    qunsetenv("VANTORA_CONFIG_DIR");
  }

  RecordingFrame* Frame(int n) const { return static_cast<RecordingFrame*>(window_->MediaSource(n)); }
  RecordingSource* Source(int n) const { return static_cast<RecordingSource*>(window_->Session().Source(n)); }
  QByteArray Log() const {
    QFile f(LogFilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
  MainWindowServices services_;
  ScriptedPrompts prompts_;
  std::deque<bool> wizardAnswers_;
  std::vector<WizardCall> wizardCalls_;
  // Collects a pointer per frame made since the last Reopen() and is not trimmed when one is
  // destroyed: use its size to count creations, and Frame() to reach a live one.
  QList<RecordingFrame*> frames_;
  QList<QUrl> openedUrls_;
  ConfigStore* store_ = nullptr;
  std::unique_ptr<TVantora_Main> window_;
};

}  // namespace vantora::test
