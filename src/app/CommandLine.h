#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "settings/ControlSetting.h"

namespace vantora {

// What the program was asked to do by its arguments.
struct CommandLine {
  bool silent = false;       // "/SILENT" first: start with only the tray icon
  bool headless = false;     // run without a window
  QString sessionFile;       // with --headless: the session to load
  // --control HOST:PORT: the control interface on, listening there.
  std::optional<ControlSetting> control;
  bool listDevices = false;
  bool help = false;
  bool version = false;
  QString error;             // not empty: the arguments make no sense
  // Arguments that mean nothing to the program or to Qt: reported and ignored.
  QStringList ignored;

  // Without the program name. Qt's own options (-platform xcb, -style=Fusion,
  // ...) are skipped here: the application object reads them from argv.
  static CommandLine Parse(const QStringList& arguments);
  static QString Usage();
};

}  // namespace vantora
