/*
 * Writes log lines into a temporary folder and reads the file back as raw bytes. The log switch,
 * the pending reset and the program folder are process-wide, so a fixture sets them before a test
 * and switches the log off and clears the folder afterwards. The log path follows the program
 * folder at the moment of the call, which lets a test move it between lines. A second fixture
 * builds on the first and redirects the home and state folders through the environment. The time
 * stamp, day number and code page conversions are checked without a fixture.
 */
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/Log.h"
#include "common/ProgramFolder.h"

namespace vantora {
namespace {

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    SetProgramFolder(dir_.path());
    SetLogEnabled(true);
    // A reset left pending by an earlier test would truncate the file at the first line written.
    SetLogResetPending(false);
  }
  void TearDown() override {
    // Logging stops before the folder is cleared, so no line can go to the default place in
    // between.
    SetLogEnabled(false);
    SetProgramFolder(QString());
  }
  QByteArray Contents() const {
    QFile f(LogFilePath());
    // A file that cannot be opened reads as empty, so checks on the text fail plainly instead of
    // crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
};

TEST(LogTimeStamp, HoursWithoutLeadingZero) {
  EXPECT_EQ(LogTimeStamp(QTime(9, 5, 7, 42)), "9:05:07.042");
  EXPECT_EQ(LogTimeStamp(QTime(0, 0, 0, 7)), "0:00:00.007");
  EXPECT_EQ(LogTimeStamp(QTime(14, 30, 0, 500)), "14:30:00.500");
  EXPECT_EQ(LogTimeStamp(QTime(23, 59, 59, 999)), "23:59:59.999");
}

TEST(DayOfYearTest, CountsFromFirstJanuary) {
  EXPECT_EQ(DayOfYear(QDate(2026, 1, 1)), 1);
  EXPECT_EQ(DayOfYear(QDate(2026, 12, 31)), 365);
  EXPECT_EQ(DayOfYear(QDate(2024, 12, 31)), 366);
  // In a leap year 1 March is 31 + 29 + 1 = 61.
  EXPECT_EQ(DayOfYear(QDate(2024, 3, 1)), 61);
}

TEST(ToAnsiTest, WindowsCodePageWithQuestionMarks) {
  EXPECT_EQ(ToAnsi(QStringLiteral("caf\u00e9")), QByteArray("caf\xe9"));
  // The euro sign is the single byte 0x80 in the Windows code page, while the Cyrillic letter
  // below has no place there and becomes a question mark.
  EXPECT_EQ(ToAnsi(QStringLiteral("\u20ac 5")), QByteArray("\x80 5"));
  EXPECT_EQ(ToAnsi(QStringLiteral("\u0416")), QByteArray("?"));
  EXPECT_EQ(ToAnsi(QString::fromUtf8("\xF0\x9F\x8E\xA5")), QByteArray("?"));  // one character, one mark
}

TEST_F(LogTest, LineIsStampColonMessageCrLf) {
  WriteLog(QStringLiteral("Inf - Media Source loaded."));
  WriteLog(QString());
  const QList<QByteArray> lines = Contents().split('\n');
  // Two lines that each end in a line feed split into three parts, the last one empty. The
  // carriage return stays at the end of the first two.
  ASSERT_EQ(lines.size(), 3);
  const QRegularExpression stamp(QStringLiteral("^\\d{1,2}:\\d\\d:\\d\\d\\.\\d{3}: "));
  EXPECT_TRUE(stamp.match(QString::fromLatin1(lines[0])).hasMatch()) << lines[0].constData();
  EXPECT_TRUE(lines[0].endsWith(": Inf - Media Source loaded.\r"));
  EXPECT_TRUE(lines[1].endsWith(": \r")) << "an empty message ends with the blank after the colon";
  EXPECT_TRUE(lines[2].isEmpty());
}

TEST_F(LogTest, DisabledWritesNothing) {
  SetLogEnabled(false);
  WriteLog(QStringLiteral("Inf - hidden"));
  // Not even an empty file may appear.
  EXPECT_FALSE(QFile::exists(LogFilePath()));
}

TEST_F(LogTest, PendingResetTruncatesOnceThenAppends) {
  WriteLog(QStringLiteral("old run"));
  // The reset takes effect at the next write, not here. "first" empties the file and clears the
  // flag, so "second" is appended.
  SetLogResetPending(true);
  WriteLog(QStringLiteral("first"));
  WriteLog(QStringLiteral("second"));
  const QByteArray text = Contents();
  EXPECT_FALSE(text.contains("old run"));
  EXPECT_TRUE(text.contains("first") && text.contains("second"));
  EXPECT_FALSE(LogResetPending());
}

TEST_F(LogTest, FileDeletedBetweenLinesIsCreatedAgain) {
  WriteLog(QStringLiteral("one"));
  // The next line has to open the file by its path again. A handle kept from the first line would
  // write to the deleted file.
  ASSERT_TRUE(QFile::remove(LogFilePath()));
  WriteLog(QStringLiteral("two"));
  EXPECT_TRUE(Contents().endsWith(": two\r\n"));
}

// An installed program's folder is not the user's: the log goes to the XDG
// state folder, which the first line creates.
class InstalledLogTest : public LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    // The old values are saved before anything is changed. A variable that was not set is kept as
    // a null array, which differs from an empty one.
    for (const char* name : {"XDG_STATE_HOME", "HOME"}) saved_.append({name, qgetenv(name)});
    // This home folder does not exist yet, so the log code has to create the whole path below it.
    qputenv("HOME", dir_.filePath(QStringLiteral("home")).toLocal8Bit());
  }
  void TearDown() override {
    // Null means the variable was unset, so it is removed again rather than set to an empty text.
    for (const auto& [name, value] : saved_) value.isNull() ? qunsetenv(name) : qputenv(name, value);
    LogTest::TearDown();
  }
  QList<std::pair<const char*, QByteArray>> saved_;
};

TEST_F(InstalledLogTest, LogGoesToTheStateFolder) {
  struct Case {
    const char* what;
    QString programFolder;
    QByteArray stateHome;  // null: unset
    QString expected;
  };
  const QString home = dir_.filePath(QStringLiteral("home"));
  const Case cases[] = {
      {"installed below /usr", QStringLiteral("/usr/lib/keldor-vantora"), dir_.filePath(QStringLiteral("state")).toLocal8Bit(),
       dir_.filePath(QStringLiteral("state/keldor-vantora/Vantora.log"))},
      {"folder the user cannot write", dir_.filePath(QStringLiteral("missing")), QByteArray(),
       home + QStringLiteral("/.local/state/keldor-vantora/Vantora.log")},
      {"relative XDG_STATE_HOME is ignored", QStringLiteral("/usr/bin"), QByteArray("relative/state"),
       home + QStringLiteral("/.local/state/keldor-vantora/Vantora.log")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetProgramFolder(c.programFolder);
    // Without the variable the state folder is .local/state below HOME, as the second case
    // expects.
    c.stateHome.isNull() ? qunsetenv("XDG_STATE_HOME") : qputenv("XDG_STATE_HOME", c.stateHome);
    EXPECT_EQ(LogFilePath(), c.expected);
    WriteLog(QStringLiteral("Inf - here"));
    EXPECT_TRUE(Contents().endsWith(": Inf - here\r\n"));
    // The last two cases share one path, so the file is removed to make the later case create its
    // own.
    QFile::remove(c.expected);
  }
}

TEST_F(InstalledLogTest, StateFolderThatCannotBeMadeLosesTheLineSilently) {
  SetProgramFolder(QStringLiteral("/usr/lib/keldor-vantora"));
  // An ordinary file takes the place of a parent folder, so creating "file/state" fails even for a
  // user with full rights.
  QFile blocker(dir_.filePath(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  qputenv("XDG_STATE_HOME", dir_.filePath(QStringLiteral("file/state")).toLocal8Bit());
  WriteLog(QStringLiteral("lost"));
  EXPECT_FALSE(QFile::exists(LogFilePath()));
}

}  // namespace
}  // namespace vantora
