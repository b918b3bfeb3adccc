#include "common/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <array>
#include <cstdio>
#include <atomic>

#include "common/ProgramFolder.h"
#include "common/UserFolders.h"

namespace vantora {
namespace {

std::atomic<bool> g_logEnabled{false};
std::atomic<bool> g_logResetPending{false};
std::atomic<bool> g_logEcho{false};

// Writers on the HTTP threads and the GUI thread must not interleave lines.
QMutex& LogMutex() {
  static QMutex mutex;
  return mutex;
}

// Windows-1252 bytes 0x80..0x9F; 0 marks the five unassigned positions.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char AnsiByte(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
  for (std::size_t i = 0; i < kCp1252High.size(); ++i)
    if (kCp1252High[i] != 0 && kCp1252High[i] == unit) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

void SetLogEnabled(bool enabled) { g_logEnabled = enabled; }
bool LogEnabled() { return g_logEnabled; }
void SetLogResetPending(bool pending) { g_logResetPending = pending; }
bool LogResetPending() { return g_logResetPending; }

QString LogFilePath() {
  return (ProgramFolderIsPortable() ? ProgramFolder() : StateFolder()) + QStringLiteral("Vantora.log");
}

QString LogTimeStamp(const QTime& time) {
  return QStringLiteral("%1:%2:%3.%4")
      .arg(time.hour())
      .arg(time.minute(), 2, 10, QLatin1Char('0'))
      .arg(time.second(), 2, 10, QLatin1Char('0'))
      .arg(time.msec(), 3, 10, QLatin1Char('0'));
}

int DayOfYear(const QDate& date) { return date.dayOfYear(); }

QByteArray ToAnsi(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    // A surrogate pair is one character that the code page lacks.
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    out.append(AnsiByte(c.unicode()));
  }
  return out;
}

void SetLogEcho(bool echo) { g_logEcho = echo; }

void WriteLog(const QString& message) noexcept {
  if (!g_logEnabled && !g_logEcho) return;
  try {
    const QString text = LogTimeStamp(QTime::currentTime()) + QStringLiteral(": ") + message;
    QMutexLocker lock(&LogMutex());
    if (g_logEcho) {
      std::fputs((text.toLocal8Bit() + '\n').constData(), stdout);
      std::fflush(stdout);
    }
    if (!g_logEnabled) return;
    const QByteArray line = ToAnsi(text) + "\r\n";
    QFile file(LogFilePath());
    // The state folder of a user who never ran the program is made with the first line.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // The file is opened and closed for every line so other programs may read
    // or delete it between lines.
    const bool reset = g_logResetPending.exchange(false);
    const QIODevice::OpenMode mode =
        reset ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::WriteOnly | QIODevice::Append;
    if (!file.open(mode) && !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write(line);
  } catch (...) {
    // The log never fails its caller; the line is lost.
  }
}

}  // namespace vantora
