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
    SetLogResetPending(false);
  }
  void TearDown() override {
    SetLogEnabled(false);
    SetProgramFolder(QString());
  }
  QByteArray Contents() const {
    QFile f(LogFilePath());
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
  EXPECT_EQ(DayOfYear(QDate(2024, 3, 1)), 61);
}

TEST(ToAnsiTest, WindowsCodePageWithQuestionMarks) {
  EXPECT_EQ(ToAnsi(QStringLiteral("caf\u00e9")), QByteArray("caf\xe9"));
  EXPECT_EQ(ToAnsi(QStringLiteral("\u20ac 5")), QByteArray("\x80 5"));
  EXPECT_EQ(ToAnsi(QStringLiteral("\u0416")), QByteArray("?"));
  EXPECT_EQ(ToAnsi(QString::fromUtf8("\xF0\x9F\x8E\xA5")), QByteArray("?"));  // one character, one mark
}

TEST_F(LogTest, LineIsStampColonMessageCrLf) {
  WriteLog(QStringLiteral("Inf - Media Source loaded."));
  WriteLog(QString());
  const QList<QByteArray> lines = Contents().split('\n');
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
  EXPECT_FALSE(QFile::exists(LogFilePath()));
}

TEST_F(LogTest, PendingResetTruncatesOnceThenAppends) {
  WriteLog(QStringLiteral("old run"));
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
  ASSERT_TRUE(QFile::remove(LogFilePath()));
  WriteLog(QStringLiteral("two"));
  EXPECT_TRUE(Contents().endsWith(": two\r\n"));
}

TEST_F(LogTest, UnwritableFolderLosesTheLineSilently) {
  SetProgramFolder(dir_.path() + QStringLiteral("/missing/folder"));
  WriteLog(QStringLiteral("lost"));
  EXPECT_FALSE(QFile::exists(LogFilePath()));
}

}  // namespace
}  // namespace vantora
