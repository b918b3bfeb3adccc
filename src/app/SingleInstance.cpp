/*
 * Makes one process per path the running copy and lets later ones call it to the front. A process
 * calls TryBecomePrimary first and, if that fails, NotifyPrimary, whose request the holder turns
 * into activationRequested. The lock alone decides who is first; the socket only carries requests.
 */
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace vantora {
namespace {

// The newline belongs to the request: the receiver waits for a whole line before comparing.
constexpr char kActivate[] = "ACTIVATE\n";

}  // namespace

SingleInstance::SingleInstance(const QString& path, QObject* parent)
    : QObject(parent), path_(path), lock_(path + QStringLiteral(".lock")) {
  // Never stale by age: only a lock whose process is gone is taken over.
  lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

QString SingleInstance::PathFor(const QString& configFolder) {
  // The same folder however it is spelled ("a/../b", a trailing slash).
  const QString folder = QDir::cleanPath(QDir(configFolder).absolutePath());
  // Sixteen hex digits, 64 bits of the hash, tell folders apart while keeping the name short, as
  // socket paths have a small length limit.
  const QString mark = QString::fromLatin1(
      QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime + QStringLiteral("/Keldor_Vantora_EXE-") + mark;
  // The temporary folder is shared between users, so the user id goes into the name as well.
  return QDir::tempPath() + QStringLiteral("/Keldor_Vantora_EXE-") + QString::number(getuid()) + QLatin1Char('-') + mark;
}

bool SingleInstance::TryBecomePrimary() {
  if (!lock_.tryLock(0)) return false;
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // We hold the lock, so a socket file here is a crashed copy's leftover.
  QLocalServer::removeServer(path_);
  // The result is true even if listening fails: this process holds the lock and runs, but later
  // copies cannot reach it.
  if (server_->listen(path_))
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
  return true;
}

bool SingleInstance::NotifyPrimary(int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(path_);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kActivate);
  // Connecting and writing may each take the full timeout. True means the bytes were handed over,
  // not that the window has come forward.
  const bool sent = socket.waitForBytesWritten(timeoutMs);
  socket.disconnectFromServer();
  return sent;
}

void SingleInstance::OnNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto readRequests = [this, socket] {
      while (socket->canReadLine())
        if (socket->readLine() == kActivate) emit activationRequested();
    };
    connect(socket, &QLocalSocket::readyRead, this, readRequests);
    // The request may have arrived before readyRead was connected, so what is already there is
    // read once directly.
    readRequests();
  }
}

}  // namespace vantora
