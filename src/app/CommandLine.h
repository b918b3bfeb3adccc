#pragma once

#include <QString>
#include <QStringList>

namespace vantora {

// What the program was asked to do by its arguments.
struct CommandLine {
  bool silent = false;       // "/SILENT" first: start with only the tray icon
  bool headless = false;     // run without a window
  QString sessionFile;       // with --headless: the session to load
  bool listDevices = false;
  bool help = false;
  bool version = false;
  QString error;             // not empty: the arguments make no sense

  static CommandLine Parse(const QStringList& arguments);  // without the program name
  static QString Usage();
};

}  // namespace vantora
