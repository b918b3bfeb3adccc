#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "session/RecordingSource.h"
#include "session/SourceSession.h"

namespace vantora::test {
namespace {

class SourceSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    SetProgramFolder(dir_.path());
    SetLogEnabled(true);
    store_ = std::make_unique<RegistryConfigStore>(dir_.filePath(QStringLiteral("registry.sqlite")));
    session_ = std::make_unique<SourceSession>(*store_, [this](int n, SourceKind kind) {
      auto source = std::make_unique<RecordingSource>(kind);
      source->beforeDestruction = [this, n](const RecordingSource&) { journal_ << QStringLiteral("gone %1").arg(n); };
      return source;
    });
  }
  void TearDown() override {
    session_.reset();
    SetLogEnabled(false);
    SetProgramFolder(QString());
  }

  RecordingSource* Source(int n) const { return static_cast<RecordingSource*>(session_->Source(n)); }
  QStringList LogLines() const {
    QFile f(LogFilePath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    // Each line is "<time stamp>: <message>".
    for (const QByteArray& line : f.readAll().split('\n'))
      if (const int colon = line.indexOf(": "); colon >= 0) lines << QString::fromLatin1(line.mid(colon + 2)).trimmed();
    return lines;
  }
  void WriteTwoSources(int storedCount) {
    store_->WriteInteger(keys::SourceKey(1) + keys::MediaSourceType, 1);
    store_->WriteInteger(keys::SourceKey(2) + keys::MediaSourceType, 5);
    store_->WriteInteger(keys::MediaSourceCount, storedCount);
  }

  QTemporaryDir dir_;
  std::unique_ptr<RegistryConfigStore> store_;
  std::unique_ptr<SourceSession> session_;
  QStringList journal_;
};

TEST_F(SourceSessionTest, LoadingStartsEachSlotOnceItsWatchersAreConnected) {
  WriteTwoSources(5);
  QObject::connect(session_.get(), &SourceSession::sourceCreated, [this](int n) {
    journal_ << QStringLiteral("created %1 with %2 inits").arg(n).arg(Source(n)->inits);
  });
  QObject::connect(session_.get(), &SourceSession::sourceAdded, [this](int n) {
    journal_ << QStringLiteral("added %1 with %2 inits").arg(n).arg(Source(n)->inits);
  });
  EXPECT_EQ(session_->LoadAll(), 5) << "the count as stored";
  EXPECT_EQ(journal_, QStringList({"created 1 with 0 inits", "added 1 with 1 inits", "created 2 with 0 inits",
                                   "added 2 with 1 inits"}));
  EXPECT_EQ(Source(1)->Kind(), SourceKind::MediaFile);
  EXPECT_EQ(Source(2)->Kind(), SourceKind::CaptureDevice) << "any type but a file's is a capture device";
  EXPECT_EQ(session_->Source(3), nullptr);
  EXPECT_EQ(session_->Add(0), nullptr);
  EXPECT_EQ(session_->Add(3), nullptr);
  EXPECT_EQ(LogLines().filter(QStringLiteral("Inf - Loading Media Source: ")),
            QStringList({"Inf - Loading Media Source: 1", "Inf - Loading Media Source: 2"}));
  EXPECT_EQ(LogLines().filter(QStringLiteral("Inf - Media Source loaded.")).size(), 2);
}

TEST_F(SourceSessionTest, TearDownClearsEachGraphBeforeItsWatchersLetGoAndEndsTheSession) {
  WriteTwoSources(2);
  store_->WriteBoolean(keys::AlwaysOnTop, true);
  session_->LoadAll();
  QObject::connect(session_.get(), &SourceSession::sourceRemoving, [this](int n) {
    journal_ << QStringLiteral("removing %1 after %2 clears").arg(n).arg(Source(n)->fileClears + Source(n)->tvClears);
  });
  session_->TearDown();
  EXPECT_EQ(journal_, QStringList({"removing 1 after 1 clears", "gone 1", "removing 2 after 1 clears", "gone 2"}));
  EXPECT_EQ(session_->Source(1), nullptr);
  EXPECT_TRUE(store_->ListValues(QStringLiteral("Session")).isEmpty());
  EXPECT_TRUE(store_->ReadBoolean(keys::AlwaysOnTop, false)) << "only the session goes";
  const QStringList lines = LogLines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.last(), "--- Keldor Vantora is closing now ---");
  EXPECT_EQ(lines.filter(QStringLiteral("DeleteMediaSource")),
            QStringList({"Inf - DeleteMediaSource: 1", "Inf - DeleteMediaSource Done.", "Inf - DeleteMediaSource: 2",
                         "Inf - DeleteMediaSource Done."}));

  journal_.clear();
  session_->Remove(1);
  EXPECT_TRUE(journal_.isEmpty()) << "an empty slot has nothing to remove";
}

TEST_F(SourceSessionTest, CountsAndStopAllGoOnPastASourceThatFails) {
  WriteTwoSources(2);
  session_->LoadAll();
  Source(1)->broadcasting = true;
  Source(1)->connections = 3;
  Source(1)->haltFails = true;
  Source(2)->connections = 4;
  EXPECT_EQ(session_->BroadcastingCount(), 1);
  EXPECT_EQ(session_->ConnectionCount(), 7);
  Source(2)->countFails = true;
  EXPECT_EQ(session_->ConnectionCount(), 3) << "a source being rebuilt counts none";
  session_->StopAll();
  EXPECT_EQ(Source(1)->halts, 1);
  EXPECT_EQ(Source(2)->halts, 1) << "the first source's failure does not keep the second on";
}

TEST_F(SourceSessionTest, SessionFilesRoundTripAndADamagedOneLeavesTheStoreAsItWas) {
  WriteTwoSources(2);
  store_->WriteString(keys::SourceKey(1) + keys::MediaSourceFile, QStringLiteral("/clip.avi"));
  const QString good = dir_.filePath(QStringLiteral("two.vsn"));
  EXPECT_EQ(session_->ExportFile(good), std::nullopt);
  store_->DeleteSubTree(keys::Session);
  const SourceSession::FileImport read = session_->ImportFile(good);
  EXPECT_EQ(read.error, std::nullopt);
  EXPECT_EQ(read.sourceCount, 2);
  EXPECT_EQ(store_->ReadString(keys::SourceKey(1) + keys::MediaSourceFile, QString()), "/clip.avi");

  const QString bad = dir_.filePath(QStringLiteral("bad.vsn"));
  {
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<Configuration><Session><A>1</B></Session></Configuration>");
  }
  const SourceSession::FileImport damaged = session_->ImportFile(bad);
  ASSERT_TRUE(damaged.error.has_value());
  EXPECT_TRUE(damaged.error->contains(QStringLiteral("is not a valid session file"))) << damaged.error->toStdString();
  EXPECT_EQ(store_->ReadString(keys::SourceKey(1) + keys::MediaSourceFile, QString()), "/clip.avi");
  EXPECT_EQ(LogLines().filter(QStringLiteral("Err - Loading session failed: ")).size(), 1);

  // A folder cannot be made below a file.
  const std::optional<QString> unwritable = session_->ExportFile(bad + QStringLiteral("/x.vsn"));
  EXPECT_TRUE(unwritable.has_value());
  EXPECT_EQ(LogLines().filter(QStringLiteral("Err - Saving session failed: ")).size(), 1);
}

}  // namespace
}  // namespace vantora::test
