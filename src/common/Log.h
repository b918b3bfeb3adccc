#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

namespace vantora {

// The program's diagnostic channel: "Vantora.log" in the program folder of a
// portable program, in the user's state folder for an installed one; one
// time-stamped line per call. Lines start with "Inf - " for progress and
// "Err - " for caught failures.
void WriteLog(const QString& message) noexcept;

// Lines are written only while enabled; start-up sets it from "LogFile".
void SetLogEnabled(bool enabled);
bool LogEnabled();

// When pending, the next write empties the file before appending.
void SetLogResetPending(bool pending);
bool LogResetPending();

QString LogFilePath();

// Also prints every line to standard output (a run without a window).
void SetLogEcho(bool echo);

// H:MM:SS.mmm, hours without a leading zero.
QString LogTimeStamp(const QTime& time);

// Whole days since 1 January of the date's year, plus one (1..366).
int DayOfYear(const QDate& date);

// The text in the Windows-1252 code page; characters it lacks become '?'.
QByteArray ToAnsi(const QString& text);

inline const QString kLogSeparator = QString(62, QLatin1Char('-'));

}  // namespace vantora
