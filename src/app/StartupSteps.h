#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace vantora {

class ConfigStore;

struct StartupOutcome {
  bool stayOnTop = false;
};

// The log and settings steps of the main window's creation, in their order:
// log switch, daily reset through "TS", header, system report, stay-on-top,
// "UsedSkin" range fix. The system report text may throw; only that line is
// then dropped.
StartupOutcome RunStartupSteps(ConfigStore& inifile, const QDateTime& now,
                               const std::function<QString()>& systemReport);

// "Debian GNU/Linux 12 (bookworm) 6.1.0 with GStreamer 1.22.0"
QString SystemReportText();

}  // namespace vantora
