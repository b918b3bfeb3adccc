#include "app/CommandLine.h"

namespace vantora {

CommandLine CommandLine::Parse(const QStringList& arguments) {
  CommandLine c;
  if (!arguments.isEmpty() && arguments.first().compare(QStringLiteral("/SILENT"), Qt::CaseInsensitive) == 0) {
    c.silent = true;
    return c;
  }
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    if (a == QLatin1String("--headless")) {
      c.headless = true;
    } else if (a == QLatin1String("--session")) {
      if (i + 1 >= arguments.size()) {
        c.error = QStringLiteral("--session needs a session file (*.vsn)");
        return c;
      }
      c.sessionFile = arguments[++i];
    } else if (a == QLatin1String("--list-devices")) {
      c.listDevices = true;
    } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      c.help = true;
    } else if (a == QLatin1String("--version")) {
      c.version = true;
    } else {
      c.error = QStringLiteral("unknown argument: ") + a;
      return c;
    }
  }
  if (!c.sessionFile.isEmpty() && !c.headless) c.error = QStringLiteral("--session is used with --headless");
  return c;
}

QString CommandLine::Usage() {
  return QStringLiteral(
      "Usage: vantora [/SILENT] | [--headless [--session FILE.vsn]] | [--list-devices] | [--help] | [--version]\n"
      "\n"
      "Keldor Vantora broadcasts up to two media sources (capture devices or media files)\n"
      "as Windows Media (ASF) streams that players fetch over HTTP from each source's port.\n"
      "\n"
      "  /SILENT              start with only the notification-area icon\n"
      "  --headless           run without a window: load the session (or a demo session\n"
      "                       that broadcasts a demo clip on port 8080), start every\n"
      "                       broadcast, print the stream addresses and the log, and run\n"
      "                       until interrupted (Ctrl+C or SIGTERM)\n"
      "  --session FILE.vsn   the session to load with --headless\n"
      "  --list-devices       print the capture devices the program finds\n"
      "  --help               show this text\n"
      "  --version            show the version\n");
}

}  // namespace vantora
