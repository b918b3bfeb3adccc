/*
 * Answers the control interface's HTTP requests by reading and steering the session's media
 * sources. Handle checks the token, then Route checks the path and method and picks the method
 * that does the work; what is refused comes back as a JSON error with a matching status. A timer
 * feeds one meter per source number each second, and the status and metrics answers take a fresh
 * reading before they describe the sources from those meters. Actions that start or stop a
 * broadcast also tell the hooks whether the operator is holding it.
 */
#include "control/ControlApi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <variant>

#include "common/Log.h"
#include "control/ControlHooks.h"
#include "control/MetricsText.h"
#include "control/ProcessUsage.h"
#include "control/SourceStatus.h"
#include "platform/wm/ASFWriter.h"
#include "session/SourceSession.h"
#include "source/SourceCore.h"

namespace vantora {

using control::HttpAnswer;
using control::HttpCall;

namespace {

constexpr int kMaxFieldLength = 255;

HttpAnswer Json(int status, const QJsonObject& body) {
  return {status, "application/json", QJsonDocument(body).toJson(QJsonDocument::Compact) + '\n', 0};
}

HttpAnswer Error(int status, const QString& why) { return Json(status, {{QStringLiteral("error"), why}}); }

HttpAnswer Done(const QString& what) { return Json(200, {{QStringLiteral("result"), what}}); }

// The body as an object of the string fields `allowed`; an empty body is
// an empty object. The refusal when it is anything else.
std::variant<QJsonObject, HttpAnswer> Fields(const HttpCall& call, const QStringList& allowed) {
  // An empty body passes here, so a request that needs a field must check for it itself.
  if (call.body.trimmed().isEmpty()) return QJsonObject{};
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(call.body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    return Error(400, QStringLiteral("the body is no JSON object"));
  const QJsonObject fields = doc.object();
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    // The caller chose this name, so only its first 64 characters are repeated in the answer.
    if (!allowed.contains(it.key())) return Error(400, QStringLiteral("unknown field \"%1\"").arg(it.key().left(64)));
    if (!it.value().isString() || it->toString().size() > kMaxFieldLength)
      return Error(400, QStringLiteral("\"%1\" is to be a string of at most %2 characters").arg(it.key()).arg(kMaxFieldLength));
  }
  return fields;
}

// A path of plain segments: letters, digits, '-' and '_' only.
bool WellFormed(const QByteArray& path) {
  // "/sources/2/start" matches; "/", "//status", "/status/" and "/status?x" do not. Route can
  // therefore split at the slashes without meeting empty segments.
  static const QRegularExpression kPath(QStringLiteral("^(/[A-Za-z0-9_-]+)+$"));
  return path.size() <= ControlApi::kMaxPathLength && kPath.match(QString::fromLatin1(path)).hasMatch();
}

// The scheme is matched in any case, as in "Bearer" or "BEARER". A missing header or another
// scheme gives an empty token, which Matches then refuses because its length differs from that of
// the real one.
QByteArray BearerToken(const HttpCall& call) {
  const QByteArray value = call.Header("authorization");
  const QByteArray scheme = "bearer ";
  if (value.size() <= scheme.size() || value.left(scheme.size()).toLower() != scheme) return {};
  return value.mid(scheme.size()).trimmed();
}

}  // namespace

ControlApi::ControlApi(SourceSession& session, ControlHooks& hooks, ControlToken token, SessionFolder sessions,
                       QObject* parent)
    : QObject(parent), session_(session), hooks_(hooks), token_(std::move(token)), sessions_(std::move(sessions)) {
  // The clock has to run before the first Sample, which stamps its readings with it. That Sample
  // is taken at once so the meters need not wait a second for their first reading.
  uptime_.start();
  sampler_.setInterval(1000);
  connect(&sampler_, &QTimer::timeout, this, &ControlApi::Sample);
  sampler_.start();
  Sample();
}

// Runs on each tick and also before a status or metrics answer, so readings are not evenly spaced;
// each carries its own time. A number without a source or core still gets a reading, holding
// nothing but that time.
void ControlApi::Sample() {
  const qint64 now = uptime_.elapsed();
  for (int n = 1; n <= keys::MaxMediaSources; ++n) {
    SessionSource* source = session_.Source(n);
    SourceCore* core = source ? source->Core() : nullptr;
    MeterReading r;
    r.nowMs = now;
    if (core) {
      const WriterHealth health = core->Health();
      r.streamedBytes = health.streamedBytes;
      r.encodedBuffers = health.encodedBuffers;
      r.droppedPictures = health.droppedPictures;
      r.broadcasting = core->Shown() != BroadcastShown::Off;
      r.stalled = core->Shown() == BroadcastShown::Stalled;
      // The connection time is part of the key, so a viewer who comes back from the same address
      // and port is not taken for the earlier connection, whose byte count was a different one.
      for (const auto& c : core->Clients())
        r.viewerBytes.emplace_back(c.address + '@' + std::to_string(c.connectedSinceMs), c.bytesSent);
    }
    // The array has one slot more than there are sources, so the source number is the index and
    // slot 0 stays unused.
    meters_[n].Take(r);
  }
}

HttpAnswer ControlApi::Handle(const HttpCall& call) {
  // Checked before the path, so a caller without the token gets the same 401 for any request and
  // learns nothing about which ones exist.
  if (!token_.Matches(BearerToken(call))) {
    WriteLog(QStringLiteral("Wrn - Control request from %1 refused: no valid token.").arg(call.peer));
    HttpAnswer refused = Error(401, QStringLiteral("a valid bearer token is needed"));
    // The wait is only noted in the answer. Handle returns at once and does not hold up the GUI
    // thread.
    refused.delayMs = kRefusalDelayMs;
    return refused;
  }
  return Route(call);
}

// A known request with the wrong method gets 405, an unknown one 404. For a source, the number is
// checked before the action: "/sources/0/start" is a 400, and a number in range without a source
// is a 404.
HttpAnswer ControlApi::Route(const HttpCall& call) {
  if (!WellFormed(call.path)) return Error(400, QStringLiteral("malformed path"));
  // The leading slash is dropped first, so "/sources/2/start" gives "sources", "2" and "start".
  const QList<QByteArray> parts = call.path.mid(1).split('/');
  const bool get = call.method == "GET";
  const bool post = call.method == "POST";
  if (parts.size() == 1 && (parts[0] == "status" || parts[0] == "metrics")) {
    if (!get) return Error(405, QStringLiteral("use GET"));
    return parts[0] == "status" ? Status() : Metrics();
  }
  if (parts.size() == 1 && parts[0] == "stop-all") {
    if (!post) return Error(405, QStringLiteral("use POST"));
    return StopAll(call);
  }
  if (parts.size() == 2 && parts[0] == "session" && parts[1] == "load") {
    if (!post) return Error(405, QStringLiteral("use POST"));
    return LoadSession(call);
  }
  if (parts.size() == 3 && parts[0] == "sources") {
    bool number = false;
    const int n = parts[1].toInt(&number);
    if (!number || n < 1 || n > keys::MaxMediaSources)
      return Error(400, QStringLiteral("sources are numbered 1 to %1").arg(keys::MaxMediaSources));
    // SourceAction and the viewer list use the source without testing it again, so this check has
    // to come before both.
    if (!session_.Source(n)) return Error(404, QStringLiteral("there is no media source %1").arg(n));
    if (parts[2] == "viewers") {
      if (!get) return Error(405, QStringLiteral("use GET"));
      return Json(200, {{QStringLiteral("viewers"), ViewersJson(session_.Source(n)->Clients())}});
    }
    // SourceAction treats an action it does not recognise as a stop, so a name added here needs
    // its own branch there.
    static const QList<QByteArray> kActions{"start", "pause", "resume", "stop", "disconnect"};
    if (kActions.contains(parts[2])) {
      if (!post) return Error(405, QStringLiteral("use POST"));
      return SourceAction(n, parts[2], call);
    }
  }
  return Error(404, QStringLiteral("no such request"));
}

HttpAnswer ControlApi::Status() {
  // Counters as of now, not of the last tick.
  Sample();
  QJsonArray sources;
  for (int n = 1; n <= keys::MaxMediaSources; ++n)
    if (SessionSource* source = session_.Source(n)) sources.append(StatusJson(DescribeSource(n, *source, meters_[n])));
  return Json(200, {
                       {QStringLiteral("program"), QStringLiteral("Keldor Vantora")},
                       {QStringLiteral("version"), QStringLiteral(VANTORA_VERSION)},
                       {QStringLiteral("uptimeSeconds"), uptime_.elapsed() / 1000},
                       {QStringLiteral("sources"), sources},
                   });
}

HttpAnswer ControlApi::Metrics() {
  Sample();
  std::vector<SourceStatus> sources;
  for (int n = 1; n <= keys::MaxMediaSources; ++n)
    if (SessionSource* source = session_.Source(n)) sources.push_back(DescribeSource(n, *source, meters_[n]));
  // Uptime keeps its fraction here, while Status cuts it to whole seconds: 2500 ms is 2.5 here and
  // 2 there.
  return {200, kMetricsContentType, MetricsText(sources, ReadProcessUsage(), uptime_.elapsed() / 1000.0), 0};
}

// Everything that can refuse the request for its fields or for want of a core comes before the log
// line and before the hooks are told, so such a request changes nothing.
HttpAnswer ControlApi::SourceAction(int n, const QByteArray& action, const HttpCall& call) {
  const bool disconnect = action == "disconnect";
  // Only disconnect may carry a field; with the other actions even "address" is refused as
  // unknown.
  const auto fields = Fields(call, disconnect ? QStringList{QStringLiteral("address")} : QStringList{});
  if (const auto* refused = std::get_if<HttpAnswer>(&fields)) return *refused;
  const QString address = std::get<QJsonObject>(fields).value(QStringLiteral("address")).toString();
  if (disconnect && address.isEmpty()) return Error(400, QStringLiteral("\"address\" names the viewer"));
  SourceCore* core = session_.Source(n)->Core();
  if (!core) return Error(409, QStringLiteral("media source %1 cannot be steered").arg(n));
  WriteLog(QStringLiteral("Inf - Control: %1 media source %2.").arg(QString::fromLatin1(action)).arg(n));
  if (disconnect) {
    if (!core->DisconnectViewer(address.toStdString()))
      return Error(404, QStringLiteral("no viewer of media source %1 at %2").arg(n).arg(address));
    return Done(QStringLiteral("disconnected"));
  }
  const BroadcastShown shown = core->Shown();
  if (action == "start" || action == "resume") {
    if (action == "resume" && shown != BroadcastShown::Paused)
      return Error(409, QStringLiteral("media source %1 is not paused").arg(n));
    // Starting a broadcast that is already on, stalled included, succeeds without touching the
    // core or the hooks. A paused one goes on to StartBroadcast, so start works as resume does,
    // but resume insists on a paused broadcast.
    if (shown == BroadcastShown::On || shown == BroadcastShown::Stalled) return Done(QStringLiteral("on"));
    // The hold is lifted before the attempt and stays lifted when the start fails.
    hooks_.BroadcastHeld(n, false);
    if (const std::optional<BroadcastFailure> failure = core->StartBroadcast())
      return Error(409, failure->reason.isEmpty() ? failure->message : failure->reason);
    return Done(QStringLiteral("on"));
  }
  if (action == "pause") {
    if (shown == BroadcastShown::Off) return Error(409, QStringLiteral("media source %1 is not broadcasting").arg(n));
    // The hold is set before the broadcast changes, so that whatever restarts broadcasts already
    // knows the pause is wanted. Pausing twice sets it again but leaves the core alone.
    hooks_.BroadcastHeld(n, true);
    if (shown != BroadcastShown::Paused) core->PauseBroadcast();
    return Done(QStringLiteral("paused"));
  }
  // What remains is stop. It sets the hold even when nothing is being broadcast, and then answers
  // "off" without calling the core.
  hooks_.BroadcastHeld(n, true);
  if (core->State() == bsOn || core->State() == bsPaused) core->StopBroadcast();
  return Done(QStringLiteral("off"));
}

HttpAnswer ControlApi::StopAll(const HttpCall& call) {
  const auto fields = Fields(call, {});
  if (const auto* refused = std::get_if<HttpAnswer>(&fields)) return *refused;
  WriteLog(QStringLiteral("Inf - Control: stop all media sources."));
  // Every source is held before any is stopped, so none is started again while the others are
  // still going down.
  for (int n = 1; n <= keys::MaxMediaSources; ++n)
    if (session_.Source(n)) hooks_.BroadcastHeld(n, true);
  session_.StopAll();
  return Done(QStringLiteral("off"));
}

HttpAnswer ControlApi::LoadSession(const HttpCall& call) {
  const auto fields = Fields(call, {QStringLiteral("file")});
  if (const auto* refused = std::get_if<HttpAnswer>(&fields)) return *refused;
  const QString name = std::get<QJsonObject>(fields).value(QStringLiteral("file")).toString();
  if (name.isEmpty()) return Error(400, QStringLiteral("\"file\" names a session file in the sessions folder"));
  // Holds either the path to load or the reason for refusing it. A name that leads outside the
  // folder is a 400; any other refusal is reported as a missing file.
  const auto resolved = sessions_.Resolve(name);
  if (const auto* refusal = std::get_if<SessionFolder::Refusal>(&resolved)) {
    if (*refusal == SessionFolder::Refusal::Outside)
      return Error(400, QStringLiteral("only session files in %1 are loaded").arg(sessions_.Path()));
    return Error(404, QStringLiteral("no session file %1 in %2").arg(name, sessions_.Path()));
  }
  const QString path = std::get<QString>(resolved);
  WriteLog(QStringLiteral("Inf - Control: load session ") + path);
  if (const std::optional<QString> error = hooks_.LoadSession(path)) return Error(409, *error);
  return Done(QStringLiteral("loaded"));
}

}  // namespace vantora
