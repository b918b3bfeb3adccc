#pragma once

// tests/app/webrtc_watch.py in Debian's own interpreter, which has
// python3-selenium: headless Chromium watching a writer's page over WebRTC.
// It answers in JSON lines and goes on at each line it is sent.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <functional>

#include "support/WaitFor.h"

namespace vantora::test {

class WebrtcWatcher {
 public:
  explicit WebrtcWatcher(const QStringList& args) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(VANTORA_WEBRTC_WATCH)} + args);
  }
  ~WebrtcWatcher() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(30000)) process_.kill(), process_.waitForFinished();
  }
  WebrtcWatcher(const WebrtcWatcher&) = delete;
  WebrtcWatcher& operator=(const WebrtcWatcher&) = delete;

  // Its next line (empty when none came), read while the event loop runs.
  QJsonObject Next(std::chrono::seconds timeout) {
    WaitFor([&] {
      pending_ += process_.readAllStandardOutput();
      return pending_.contains('\n') || process_.state() == QProcess::NotRunning;
    }, timeout);
    pending_ += process_.readAllStandardOutput();
    const qsizetype end = pending_.indexOf('\n');
    const QByteArray line = end < 0 ? pending_ : pending_.left(end);
    pending_.remove(0, end < 0 ? pending_.size() : end + 1);
    if (!quiet_) std::printf("browser: %s\n", line.constData());
    return QJsonDocument::fromJson(line).object();
  }
  void GoOn() { process_.write("\n"); }
  void Quiet() { quiet_ = true; }

 private:
  QProcess process_;
  QByteArray pending_;
  bool quiet_ = false;
};

}  // namespace vantora::test
