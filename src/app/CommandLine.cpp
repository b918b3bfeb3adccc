/*
 * Turns the argument list into a CommandLine in two passes. The first drops Qt's own options
 * together with their values; the second reads what is left from left to right, setting flags,
 * collecting unknown words in ignored and stopping at the first option whose value is missing or
 * wrong. Nothing is printed or carried out here: the caller acts on the fields and should look at
 * error first, since the other fields may be half filled when it is set.
 */
#include "app/CommandLine.h"

#include <algorithm>

namespace vantora {

namespace {

// Qt's options that take a value in the next argument; each may also be
// written as -option=value.
const QStringList kQtValueOptions{
    QStringLiteral("platform"),   QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),     QStringLiteral("style"),              QStringLiteral("stylesheet"),
    QStringLiteral("session"),    QStringLiteral("display"),            QStringLiteral("geometry"),
    QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowtitle"),  QStringLiteral("qwindowicon"),
    QStringLiteral("title"),      QStringLiteral("name"),               QStringLiteral("qmljsdebugger"),
};
// Options without a value: each takes up one argument, and the word after it is read on its own.
const QStringList kQtFlags{QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
                           QStringLiteral("dograb"), QStringLiteral("sync")};

// How many arguments from `i` belong to a Qt option; 0 when it is none.
int QtOptionLength(const QStringList& arguments, qsizetype i) {
  const QString& a = arguments[i];
  // "--session" is ours; Qt's session option is written with one dash.
  if (!a.startsWith(u'-') || a.startsWith(QLatin1String("--"))) return 0;
  // The name without its dash and value: "-style=Fusion" gives "style".
  const QString name = a.mid(1).section(u'=', 0, 0);
  if (kQtFlags.contains(name)) return 1;
  if (!kQtValueOptions.contains(name)) return 0;
  // "-platform xcb" takes two arguments and "-platform=xcb" one. A "-platform" at the very end
  // also counts as one, so the caller never steps past the list.
  return a.contains(u'=') || i + 1 >= arguments.size() ? 1 : 2;
}

}  // namespace

CommandLine CommandLine::Parse(const QStringList& arguments) {
  CommandLine c;
  QStringList own;
  for (qsizetype i = 0; i < arguments.size();) {
    const int qt = QtOptionLength(arguments, i);
    if (qt == 0) own.append(arguments[i]);
    // Steps over a Qt value along with its option, so in "-title --help" the second word does not
    // ask for help. A length of 0 still moves on by one.
    i += std::max(qt, 1);
  }
  // Compared after Qt's options are gone, so "-style Fusion /SILENT" is still silent. Everything
  // after it is ignored, even --headless; in a later place "/SILENT" itself ends up in ignored.
  if (!own.isEmpty() && own.first().compare(QStringLiteral("/SILENT"), Qt::CaseInsensitive) == 0) {
    c.silent = true;
    c.ignored = own.mid(1);
    return c;
  }
  for (qsizetype i = 0; i < own.size(); ++i) {
    const QString& a = own[i];
    if (a == QLatin1String("--headless")) {
      c.headless = true;
    } else if (a == QLatin1String("--session")) {
      if (i + 1 >= own.size()) {
        c.error = QStringLiteral("--session needs a session file (*.vsn)");
        return c;
      }
      // The next word is taken as it stands, even when it begins with dashes, and the loop then
      // goes on behind it.
      c.sessionFile = own[++i];
    } else if (a == QLatin1String("--control")) {
      // A missing address and one that cannot be parsed both leave control empty and share one
      // error. When the option is given twice, the last address counts.
      c.control = i + 1 < own.size() ? ParseControlAddress(own[++i]) : std::nullopt;
      if (!c.control) {
        c.error = QStringLiteral("--control needs HOST:PORT (127.0.0.1:8190, [::1]:8190)");
        return c;
      }
    } else if (a == QLatin1String("--list-devices")) {
      c.listDevices = true;
    } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      c.help = true;
    } else if (a == QLatin1String("--version")) {
      c.version = true;
    } else {
      c.ignored.append(a);
    }
  }
  // Checked after the loop, so --session may stand before or after --headless.
  if (!c.sessionFile.isEmpty() && !c.headless) c.error = QStringLiteral("--session is used with --headless");
  return c;
}

// One text with its line ends included, ready to print as it is. It is kept apart from Parse, so a
// new or changed option has to be entered in both places.
QString CommandLine::Usage() {
  return QStringLiteral(
      "Usage: vantora [/SILENT] | [--headless [--session FILE.vsn]] [--control HOST:PORT] | [--list-devices] |\n"
      "       [--help] | [--version] | ctl [--control HOST:PORT] status|start N|stop N|viewers N\n"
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
      "  --control HOST:PORT  switch the control interface on, listening there (HTTP + JSON,\n"
      "                       a bearer token kept in the settings folder's control-token)\n"
      "  --list-devices       print the capture devices the program finds\n"
      "  -h, --help           show this text\n"
      "  --version            show the version\n"
      "  ctl COMMAND          ask the running program's control interface: status, or\n"
      "                       start, stop or viewers of media source N; without --control\n"
      "                       where the running program says it listens, then the stored address\n"
      "\n"
      "Qt's own options (-platform NAME, -style NAME, ...) are passed on to Qt.\n"
      "Settings: $VANTORA_CONFIG_DIR, else $XDG_CONFIG_HOME/keldor-vantora/ (~/.config/keldor-vantora/).\n"
      "Log: Vantora.log beside a program run from its build or a folder of its own, else in\n"
      "$XDG_STATE_HOME/keldor-vantora/ (~/.local/state/keldor-vantora/).\n"
      "Exit status: 0 when ended normally or by SIGTERM, 1 when the run cannot go on,\n"
      "2 for arguments that make no sense. See vantora(1).\n");
}

}  // namespace vantora
