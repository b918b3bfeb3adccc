#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vantora::test {

// A real Icecast server on 127.0.0.1, run as a plain child process with a
// generated configuration (as an unprivileged user when the test runs as
// root: the server refuses to run as root).
class IcecastServer {
 public:
  explicit IcecastServer(QString sourcePassword = QStringLiteral("relay-secret"));
  ~IcecastServer();
  IcecastServer(const IcecastServer&) = delete;
  IcecastServer& operator=(const IcecastServer&) = delete;

  // Starts the server on Port() and waits until it answers; false on failure.
  bool Start();
  void Stop();

  int Port() const { return port_; }
  QString Password() const { return password_; }
  QString Url(const QString& mount) const;
  // The number of listeners of a mount as the server reports it; -1 when the
  // mount has no source.
  int Listeners(const QString& mount) const;
  // True while a source is connected to the mount.
  bool HasSource(const QString& mount) const;

 private:
  QString password_;
  int port_ = 0;
  QTemporaryDir dir_;
  QProcess process_;
};

}  // namespace vantora::test
