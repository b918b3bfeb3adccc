#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <array>

#include "config/Keys.h"
#include "control/ControlToken.h"
#include "control/SessionFolder.h"
#include "control/SourceMeter.h"
#include "platform/control/HttpExchange.h"

namespace vantora {

class ControlHooks;
class SourceSession;

// The control interface's requests, each authenticated with the bearer
// token before anything else is read:
//   GET  /status                     the program and every source
//   GET  /sources/N/viewers          source N's viewer list
//   POST /sources/N/start|pause|resume|stop
//   POST /sources/N/disconnect       {"address": "host:port"}
//   POST /stop-all
//   POST /session/load               {"file": "name.vsn"} in the sessions folder
//   GET  /metrics                    Prometheus text
// Bodies are JSON objects with only the fields named; anything else is 400.
// Lives on the GUI thread, where the session does.
class ControlApi : public QObject {
  Q_OBJECT

 public:
  // A refused token is answered after this long, so guessing is slow.
  static constexpr int kRefusalDelayMs = 500;
  static constexpr int kMaxPathLength = 256;

  ControlApi(SourceSession& session, ControlHooks& hooks, ControlToken token, SessionFolder sessions,
             QObject* parent = nullptr);

  control::HttpAnswer Handle(const control::HttpCall& call);

 private:
  control::HttpAnswer Route(const control::HttpCall& call);
  control::HttpAnswer Status();
  control::HttpAnswer Metrics();
  control::HttpAnswer SourceAction(int n, const QByteArray& action, const control::HttpCall& call);
  control::HttpAnswer StopAll(const control::HttpCall& call);
  control::HttpAnswer LoadSession(const control::HttpCall& call);
  // Takes one reading of every source into its meter.
  void Sample();

  SourceSession& session_;
  ControlHooks& hooks_;
  ControlToken token_;
  SessionFolder sessions_;
  QElapsedTimer uptime_;
  QTimer sampler_;
  std::array<SourceMeter, keys::MaxMediaSources + 1> meters_;
};

}  // namespace vantora
