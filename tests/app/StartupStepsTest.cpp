/*
 * Runs the start-up steps against a temporary store and program folder and checks the log file
 * they write and the values they store. The day of the year kept under "TS" decides whether an
 * existing log is continued or begun anew, and "LogFile" whether anything is logged at all. The
 * date and the system report are passed in, so the expected lines are fixed. Log switch, pending
 * reset and program folder belong to the whole process, so the fixture puts them back after each
 * test.
 */
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/StartupSteps.h"
#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "config/RegistryConfigStore.h"

namespace vantora {
namespace {

// Day 350 of the year: the eleven months before December have 334 days in 2026, plus 16. This is
// the number the tests expect under "TS".
const QDateTime kToday(QDate(2026, 12, 16), QTime(9, 5, 7));

QString FixedReport() { return QStringLiteral("Test OS 1.0 with GStreamer 1.22.0"); }

class StartupStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    SetProgramFolder(dir_.path());
  }
  void TearDown() override {
    SetLogEnabled(false);
    SetLogResetPending(false);
    SetProgramFolder(QString());
  }
  // Log lines without their time stamps.
  QStringList Messages() const {
    QFile f(LogFilePath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QByteArray& line : f.readAll().split('\n')) {
      if (line.isEmpty()) continue;
      EXPECT_TRUE(line.endsWith('\r'));
      // The first colon followed by a space ends the time stamp. In "8:00:00.000: Inf - yesterday"
      // the colons inside the time have a digit after them, so the text starts at "Inf".
      const qsizetype colon = line.indexOf(": ");
      // Skips the colon and the space, and drops the carriage return that split('\n') left at the
      // end.
      out.append(QString::fromLatin1(line.mid(colon + 2).chopped(1)));
    }
    return out;
  }
  void WriteOldLog() {
    QFile f(LogFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("8:00:00.000: Inf - yesterday\r\n");
  }

  QTemporaryDir dir_;
  RegistryConfigStore store_{dir_.filePath(QStringLiteral("registry.sqlite"))};
};

// The lines each logged start must produce. The date uses the short format of the current locale,
// so the comparison holds whatever locale the tests run under.
QStringList Header() {
  return {QStringLiteral("--- Keldor Vantora - version 1.91 ---"),
          QStringLiteral("--- Today : ") + QLocale().toString(kToday.date(), QLocale::ShortFormat) +
              QStringLiteral(" ---"),
          QStringLiteral("--- Keldor Vantora is starting now ... ---"),
          QStringLiteral("--- Checking System ... ---"),
          QStringLiteral("--- Operating System Found :  Test OS 1.0 with GStreamer 1.22.0")};
}

TEST_F(StartupStepsTest, FirstStartEverWritesSeparatorThenHeaderAndStoresTheDay) {
  RunStartupSteps(store_, kToday, FixedReport);
  // With no day stored the log is not treated as outdated, so the two empty lines and the
  // separator come before the header just as when a file is continued.
  EXPECT_EQ(Messages(), QStringList({QString(), QString(), kLogSeparator}) + Header());
  EXPECT_EQ(store_.ReadInteger(QStringLiteral("TS"), 0), 350);
}

TEST_F(StartupStepsTest, SameDayAppendsToTheFile) {
  WriteOldLog();
  store_.WriteInteger(QStringLiteral("TS"), 350);
  RunStartupSteps(store_, kToday, FixedReport);
  EXPECT_EQ(Messages(), QStringList({QStringLiteral("Inf - yesterday"), QString(), QString(), kLogSeparator}) + Header());
}

TEST_F(StartupStepsTest, NewDayStartsAFreshFile) {
  WriteOldLog();
  // One less than the 350 of kToday, which makes the old file count as another day's: its line
  // disappears and no separator is written.
  store_.WriteInteger(QStringLiteral("TS"), 349);
  RunStartupSteps(store_, kToday, FixedReport);
  EXPECT_EQ(Messages(), Header());
  EXPECT_EQ(store_.ReadInteger(QStringLiteral("TS"), 0), 350);
}

TEST_F(StartupStepsTest, LogOffWritesNothingKeepsTheOldFileAndStillStoresTheDay) {
  WriteOldLog();
  store_.WriteBoolean(QStringLiteral("LogFile"), false);
  store_.WriteInteger(QStringLiteral("TS"), 1);
  RunStartupSteps(store_, kToday, FixedReport);
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Inf - yesterday")});
  EXPECT_EQ(store_.ReadInteger(QStringLiteral("TS"), 0), 350);
}

TEST_F(StartupStepsTest, FailingSystemReportDropsOnlyItsLine) {
  // The exception must not leave RunStartupSteps; the log simply ends with the line before the
  // report.
  RunStartupSteps(store_, kToday, []() -> QString { throw std::runtime_error("no version"); });
  const QStringList lines = Messages();
  EXPECT_EQ(lines.last(), "--- Checking System ... ---");
  EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("Operating System Found")));
}

TEST_F(StartupStepsTest, UsedSkinOutOfRangeIsRewrittenAsOne) {
  // Valid values are 0 to 7, so 8 and -1 are the nearest ones outside and 9 lies further off; the
  // edges 0 and 7 must survive.
  const struct {
    int stored, after;
  } rows[] = {{9, 1}, {8, 1}, {-1, 1}, {0, 0}, {7, 7}, {3, 3}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.stored);
    store_.WriteInteger(QStringLiteral("UsedSkin"), row.stored);
    RunStartupSteps(store_, kToday, FixedReport);
    EXPECT_EQ(store_.ReadInteger(QStringLiteral("UsedSkin"), -100), row.after);
  }
  // Needs a database of its own, because the loop above has already written UsedSkin to store_.
  QTemporaryDir fresh;
  RegistryConfigStore empty(fresh.filePath(QStringLiteral("r.sqlite")));
  RunStartupSteps(empty, kToday, FixedReport);
  EXPECT_EQ(empty.ReadInteger(QStringLiteral("UsedSkin"), -100), -100) << "a missing skin is not written";
}

TEST_F(StartupStepsTest, StayOnTopComesFromAlwaysOnTop) {
  EXPECT_FALSE(RunStartupSteps(store_, kToday, FixedReport).stayOnTop);
  store_.WriteBoolean(QStringLiteral("AlwaysOnTop"), true);
  EXPECT_TRUE(RunStartupSteps(store_, kToday, FixedReport).stayOnTop);
}

}  // namespace
}  // namespace vantora
