/*
 * Prepares the log and the stored settings for a new run. The log switch is applied first because
 * the daily reset tests it; the day stamp then decides whether the old log is removed or
 * continued, and only after that is the header written. A failed settings write is logged and the
 * start goes on.
 */
#include "app/StartupSteps.h"

#include <QFile>
#include <QLocale>

#include "common/Log.h"
#include "common/OsVersion.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "platform/MediaPlatform.h"

namespace vantora {

QString SystemReportText() {
  return OperatingSystemText() + QStringLiteral(" with GStreamer ") + MediaPlatformVersionText();
}

StartupOutcome RunStartupSteps(ConfigStore& inifile, const QDateTime& now,
                               const std::function<QString()>& systemReport) {
  SetLogEnabled(inifile.ReadBoolean(keys::LogFile, true));

  // The log restarts only at the first start of a new day of the year.
  const int today = DayOfYear(now.date());
  // With no stamp stored, today is the default, so a first run appends instead of deleting.
  const int stored = inifile.ReadInteger(keys::TS, today);
  // With logging off the old file stays, yet the stamp is still renewed below.
  if (stored != today && LogEnabled()) {
    QFile::remove(LogFilePath());
    SetLogResetPending(true);
  } else {
    WriteLog(QString());
    WriteLog(QString());
    WriteLog(kLogSeparator);
    SetLogResetPending(false);
  }
  try {
    inifile.WriteInteger(keys::TS, today);
  } catch (const ConfigStoreError& e) {
    // The program runs on; the log simply restarts again tomorrow.
    WriteLog(QStringLiteral("Err - Settings write failed: ") + QString::fromUtf8(e.what()));
  }

  WriteLog(QStringLiteral("--- Keldor Vantora - version 1.91 ---"));
  WriteLog(QStringLiteral("--- Today : ") + QLocale().toString(now.date(), QLocale::ShortFormat) +
           QStringLiteral(" ---"));
  WriteLog(QStringLiteral("--- Keldor Vantora is starting now ... ---"));
  WriteLog(QStringLiteral("--- Checking System ... ---"));
  try {
    WriteLog(QStringLiteral("--- Operating System Found :  ") + systemReport());
  } catch (...) {
    // Only the report line is lost.
  }

  StartupOutcome outcome;
  outcome.stayOnTop = inifile.ReadBoolean(keys::AlwaysOnTop, false);

  try {
    // The defaults 1 and 0 both lie in 0 to 7, so a missing value is left unwritten. A stored 8 or
    // -1 becomes 1.
    if (inifile.ReadInteger(keys::UsedSkin, 1) > 7 || inifile.ReadInteger(keys::UsedSkin, 0) < 0)
      inifile.WriteInteger(keys::UsedSkin, 1);
  } catch (const ConfigStoreError& e) {
    WriteLog(QStringLiteral("Err - Settings write failed: ") + QString::fromUtf8(e.what()));
  }
  return outcome;
}

}  // namespace vantora
