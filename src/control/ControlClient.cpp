/*
 * Carries out one `vantora ctl` command: it works out which addresses to ask, checks the command,
 * loads the token, sends the request and prints the answer. The addresses are tried in order until
 * one answers. Results go to standard output and complaints to standard error, so a script can
 * read the one without the other. Nothing is sent until both the arguments and the token have been
 * accepted.
 */
#include "control/ControlClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

#include "control/ControlAddressFile.h"
#include "control/ControlToken.h"
#include "platform/control/HttpClient.h"

namespace vantora {
namespace {

void Print(FILE* to, const QString& text) {
  std::fputs((text + u'\n').toLocal8Bit().constData(), to);
}

// The viewers object maps a name to a count, so {"a": 2, "b": 1} prints as "2 a, 1 b". Rates are
// divided by 1000 and rounded to whole numbers: 1500400 prints as 1500.
QString SourceLine(const QJsonObject& s) {
  const QJsonObject viewers = s.value(QStringLiteral("viewers")).toObject();
  QStringList counts;
  for (auto it = viewers.begin(); it != viewers.end(); ++it) counts << QStringLiteral("%1 %2").arg(it->toInt()).arg(it.key());
  return QStringLiteral("Media Source %1 (%2, %3): %4, port %5, viewers %6, in %7 kbit/s, out %8 kbit/s")
      .arg(s.value(QStringLiteral("number")).toInt())
      .arg(s.value(QStringLiteral("kind")).toString(), s.value(QStringLiteral("input")).toString(),
           s.value(QStringLiteral("state")).toString())
      .arg(s.value(QStringLiteral("port")).toInt())
      .arg(counts.join(QStringLiteral(", ")))
      .arg(s.value(QStringLiteral("bitrateIn")).toDouble() / 1000, 0, 'f', 0)
      .arg(s.value(QStringLiteral("bitrateOut")).toDouble() / 1000, 0, 'f', 0);
}

// A field that is missing or of another type prints as empty text or 0 rather than failing.
// Commands other than status and viewers have just a "result" to show.
void PrintAnswer(const QByteArray& command, const QJsonObject& answer) {
  if (command == "status") {
    Print(stdout, QStringLiteral("%1 %2, up %3 s")
                      .arg(answer.value(QStringLiteral("program")).toString(),
                           answer.value(QStringLiteral("version")).toString())
                      .arg(answer.value(QStringLiteral("uptimeSeconds")).toInteger()));
    const QJsonArray sources = answer.value(QStringLiteral("sources")).toArray();
    if (sources.isEmpty()) Print(stdout, QStringLiteral("No media source."));
    for (const QJsonValue& s : sources) Print(stdout, SourceLine(s.toObject()));
  } else if (command == "viewers") {
    const QJsonArray viewers = answer.value(QStringLiteral("viewers")).toArray();
    if (viewers.isEmpty()) Print(stdout, QStringLiteral("No viewer."));
    for (const QJsonValue& v : viewers) {
      const QJsonObject o = v.toObject();
      Print(stdout, QStringLiteral("%1  %2  since %3  %4 bytes  %5")
                        .arg(o.value(QStringLiteral("address")).toString(), o.value(QStringLiteral("protocol")).toString(),
                             o.value(QStringLiteral("since")).toString())
                        .arg(o.value(QStringLiteral("bytes")).toInteger())
                        .arg(o.value(QStringLiteral("player")).toString()));
    }
  } else {
    Print(stdout, answer.value(QStringLiteral("result")).toString());
  }
}

}  // namespace

QString ControlClientUsage() {
  return QStringLiteral(
      "Usage: vantora ctl [--control HOST:PORT] status | start N | stop N | viewers N\n"
      "Asks the running program's control interface; the token is read from the settings folder.\n"
      "Without --control it asks where the running program says it listens, then at the stored address.\n");
}

int RunControlClient(const QStringList& arguments, const QString& settingsFolder, ControlSetting setting) {
  QStringList args = arguments;
  // Where to ask, in order: the address given, else the one the running
  // program recorded, then the stored one.
  QList<ControlSetting> addresses;
  // The option is recognised only as the first argument. An address given this way is the only one
  // asked, with no falling back to the recorded or stored one.
  if (args.size() >= 2 && args[0] == QLatin1String("--control")) {
    const std::optional<ControlSetting> given = ParseControlAddress(args[1]);
    if (!given) {
      Print(stderr, QStringLiteral("vantora ctl: %1 is no HOST:PORT").arg(args[1]));
      return 2;
    }
    addresses << *given;
    args = args.mid(2);
  } else {
    if (const std::optional<ControlSetting> running = control_address::Read(settingsFolder)) addresses << *running;
    // The stored address is added only when it differs from the recorded one, so the same place is
    // not asked twice.
    if (addresses.isEmpty() || addresses.front().host != setting.host || addresses.front().port != setting.port)
      addresses << setting;
  }
  // value() gives an empty string past the end of the list, so a call without arguments ends at
  // the usage text below.
  const QByteArray command = args.value(0).toLatin1();
  const bool perSource = command == "start" || command == "stop" || command == "viewers";
  bool numbered = false;
  const int n = args.value(1).toInt(&numbered);
  // status takes nothing after it, the others exactly one number. The range is left to the program
  // asked: "start 0" is sent and comes back as a 400.
  if (!(command == "status" && args.size() == 1) && !(perSource && args.size() == 2 && numbered)) {
    Print(stderr, ControlClientUsage());
    return 2;
  }
  // Only loads: a token made here would not be the one a running program holds.
  const std::optional<ControlToken> token = ControlToken::Load(settingsFolder);
  if (!token) {
    Print(stderr, QStringLiteral("vantora ctl: no control token in %1; is the control interface on?")
                      .arg(ControlToken::PathIn(settingsFolder)));
    return 1;
  }
  // start and stop are the last path segment as they stand, so "start 2" becomes
  // "/sources/2/start".
  const QByteArray path = command == "status"    ? QByteArray("/status")
                          : command == "viewers" ? "/sources/" + QByteArray::number(n) + "/viewers"
                                                 : "/sources/" + QByteArray::number(n) + '/' + command;
  std::optional<control::HttpResult> answer;
  // Any HTTP answer ends the search, an error status included. The next address is tried only when
  // this one gave no answer at all, and each such failure is printed even if a later address
  // succeeds.
  for (const ControlSetting& address : addresses) {
    QString error;
    answer = control::CallControlPort(address.host, address.port, perSource && command != "viewers" ? "POST" : "GET",
                                      path, token->Value(), {}, error);
    if (answer) break;
    Print(stderr, QStringLiteral("vantora ctl: ") + error);
  }
  if (!answer) return 1;
  // A body that is no JSON gives an empty object, so an error still prints its status, with no
  // text before it.
  const QJsonObject body = QJsonDocument::fromJson(answer->body).object();
  if (answer->status != 200) {
    Print(stderr, QStringLiteral("vantora ctl: %1 (%2)").arg(body.value(QStringLiteral("error")).toString()).arg(answer->status));
    return 1;
  }
  PrintAnswer(command, body);
  return 0;
}

}  // namespace vantora
