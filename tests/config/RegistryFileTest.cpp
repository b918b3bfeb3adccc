/*
 * Tests the store's file on disk rather than its values: survival of a killed writer, recovery
 * from damage, behaviour under another program's lock, creation of folders and file permissions.
 * Each test uses its own temporary folder and inspects the result from outside, through SQLite,
 * directory listings or the log. Store objects are scoped with care, since several checks depend
 * on a store being closed, or still open, at that moment.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sqlite3.h>

#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "config/RegistryConfigStore.h"
#include "support/WaitFor.h"

namespace vantora {
namespace {

// Opens the file read-only and independently of the store, then asks SQLite to check it. The first
// result row reads "ok" when no problem was found; a failure to open, prepare or step leaves the
// answer false.
bool IntegrityOk(const QString& file) {
  sqlite3* db = nullptr;
  bool ok = false;
  if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      ok = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0;
    sqlite3_finalize(st);
  }
  // Needed even when opening failed, because SQLite usually hands back a handle then as well.
  // Closing a null handle does nothing.
  sqlite3_close(db);
  return ok;
}

// A separate process writes numbered values and prints each number once its write has returned.
// The test kills it without warning and checks that every number it saw is in the file. All three
// rounds share one file, so later writers start on what a killed one left behind.
TEST(RegistryFile, EveryReturnedWriteSurvivesKillNine) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("registry.sqlite"));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    QProcess writer;
    writer.start(QStringLiteral(WRITER_LOOP), {file});
    ASSERT_TRUE(writer.waitForStarted());
    int lastReturned = -1;
    // Output arrives in arbitrary pieces, so an unfinished line waits here until its newline
    // comes.
    QByteArray pending;
    // Kill at a different point each round, while the writer is busy.
    const int target = 200 + round * 137;
    // The targets are 200, 337 and 474. The writer keeps running while this polls, so the last
    // number seen may already be past the target.
    ASSERT_TRUE(test::WaitFor([&] {
      writer.waitForReadyRead(20);
      pending += writer.readAllStandardOutput();
      while (pending.contains('\n')) {
        const qsizetype nl = pending.indexOf('\n');
        lastReturned = pending.left(nl).toInt();
        pending.remove(0, nl + 1);
      }
      return lastReturned >= target;
    }, std::chrono::seconds(60)));
    ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
    writer.waitForFinished();
    // Lines already in the pipe at the kill also stand for returned writes, so they are collected
    // before anything is checked.
    pending += writer.readAllStandardOutput();
    for (const QByteArray& line : pending.split('\n'))
      if (!line.isEmpty()) lastReturned = line.toInt();

    RegistryConfigStore store(file);
    EXPECT_TRUE(IntegrityOk(file));
    int lastForSlot[7] = {-1, -1, -1, -1, -1, -1, -1};
    // Odd numbers each have a value of their own and must match exactly. Even numbers overwrite
    // one of seven slots, so only the newest for each slot can be checked: if 20 was the last
    // returned, slot 6 holds 20 and slot 0 holds 14.
    for (int i = 0; i <= lastReturned; ++i) {
      if (i % 2) {
        ASSERT_EQ(store.ReadString(QStringLiteral("Loop\\Text%1").arg(i), QString()), QStringLiteral("value %1").arg(i));
      } else {
        lastForSlot[i % 7] = i;
      }
    }
    // Each numbered slot holds its last returned write, or the one in flight.
    for (int slot = 0; slot < 7; ++slot) {
      // The same slot comes round again after 14 numbers, since a step must be even and a multiple
      // of 7. That gives the allowance above lastReturned for a write that was stored but not yet
      // reported.
      const int value = store.ReadInteger(QStringLiteral("Loop\\Sub%1\\Number").arg(slot), -1);
      EXPECT_GE(value, lastForSlot[slot]);
      EXPECT_LE(value, lastReturned + 14);
    }
  }
}

TEST(RegistryFile, DamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
  QTemporaryDir dir;
  // The log is switched on and its folder set before the store opens, because the message looked
  // for at the end is written during recovery.
  SetProgramFolder(dir.path());
  SetLogEnabled(true);
  const QString file = dir.filePath(QStringLiteral("registry.sqlite"));
  // 6400 bytes that do not begin with SQLite's file header, so the file cannot be taken for a
  // database.
  const QByteArray garbage = QByteArray("this is not a settings database\n").repeated(200);
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(garbage);
  }
  {
    RegistryConfigStore store(file);
    EXPECT_EQ(store.ReadInteger(QStringLiteral("Country"), 1), 1);
    store.WriteInteger(QStringLiteral("Country"), 49);
    EXPECT_EQ(store.ReadInteger(QStringLiteral("Country"), 1), 49);
  }
  const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("registry.sqlite.damaged-*")});
  // Stops the test here if no copy was made, as first() below needs a non-empty list.
  ASSERT_EQ(aside.size(), 1);
  QFile kept(dir.filePath(aside.first()));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), garbage) << "the damaged file is kept untouched";

  QFile log(LogFilePath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains(": Err - Settings store "));
  // Logging and the program folder are process-wide, so they are reset for the tests that follow.
  SetLogEnabled(false);
  SetProgramFolder(QString());
}

TEST(RegistryFile, HealthyFileLockedByAnotherProgramIsReportedAndLeftAlone) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("registry.sqlite"));
  // The temporary store is destroyed at the end of this statement, so it no longer has the file
  // open when the other connection asks for its lock.
  RegistryConfigStore(file).WriteInteger(QStringLiteral("Country"), 49);
  // Another program holds the database for itself.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &other), SQLITE_OK);
  // In exclusive locking mode SQLite keeps the file lock after the transaction ends, so the
  // database stays locked past the COMMIT until the connection is closed.
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  try {
    RegistryConfigStore store(file);
    ADD_FAILURE() << "a locked store opened";
  } catch (const ConfigStoreError& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("cannot be used now"))) << e.what();
  }
  sqlite3_close(other);
  // Being locked must not be mistaken for being damaged, or a good file would be moved aside.
  EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("registry.sqlite.damaged-*")}).isEmpty());
  EXPECT_EQ(RegistryConfigStore(file).ReadInteger(QStringLiteral("Country"), 1), 49) << "nothing was lost";
}

TEST(RegistryFile, MissingFolderIsCreated) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("a/b/registry.sqlite"));
  RegistryConfigStore store(file);
  store.WriteString(QStringLiteral("GUI Language"), QStringLiteral("English"));
  EXPECT_TRUE(QFile::exists(file));
}

// The store keeps secrets: its files are the owner's alone, also when an
// older file was readable by others.
TEST(RegistryFile, OnlyTheOwnerMayReadTheStore) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("registry.sqlite"));
  RegistryConfigStore(file).WriteString(QStringLiteral("GUI Language"), QStringLiteral("English"));
  // Widened while no store has the file open, so the next opening has to narrow it again.
  QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  RegistryConfigStore store(file);
  store.WriteString(QStringLiteral("GUI Language"), QStringLiteral("Deutsch"));
  // The store is still open, so files that SQLite keeps beside the database while it is in use are
  // checked as well.
  for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) {
    EXPECT_EQ(QFile::permissions(dir.filePath(name)) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                          QFile::WriteOther),
              QFileDevice::Permissions()) << name.toStdString();
  }
}

}  // namespace
}  // namespace vantora
