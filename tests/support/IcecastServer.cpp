/*
 * Runs an icecast2 child process for tests and reads its JSON status page. Start writes a
 * configuration into the object's temporary folder, launches the server and polls that page until
 * it answers. The listener and source queries fetch the page anew on each call and keep nothing
 * between calls, so they need a running server. The port is picked by the first Start and kept, so
 * the address survives a Stop and a second Start.
 */
#include "support/IcecastServer.h"

#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTcpSocket>

#include <chrono>

#include "support/FreePort.h"

namespace vantora::test {
namespace {

// User and group id given to the server when the test itself runs as root.
constexpr int kNobody = 65534;

// A plain HTTP GET on loopback, enough for the server's JSON status page.
QByteArray Get(int port, const QString& path) {
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
  if (!socket.waitForConnected(1000)) return {};
  socket.write(QStringLiteral("GET %1 HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n").arg(path).toLatin1());
  // An HTTP/1.0 request without keep-alive lets the server close after its reply. The loop ends on
  // that close, or after 2 s without new data.
  QByteArray reply;
  while (socket.waitForReadyRead(2000)) reply += socket.readAll();
  reply += socket.readAll();
  // The body starts after the blank line, four bytes past the match. A reply cut off inside its
  // head counts as no answer.
  const qsizetype body = reply.indexOf("\r\n\r\n");
  return body < 0 ? QByteArray() : reply.mid(body + 4);
}

// Icecast reports one live mount as an object, several as an array and none by leaving the member
// out; callers get an array in each case. A failed fetch parses to an empty document and so gives
// an empty array too.
QJsonArray Sources(int port) {
  const QJsonObject stats = QJsonDocument::fromJson(Get(port, "/status-json.xsl")).object()["icestats"].toObject();
  const QJsonValue source = stats["source"];
  if (source.isArray()) return source.toArray();
  if (source.isObject()) return QJsonArray{source};
  return {};
}

QJsonObject SourceOf(int port, const QString& mount) {
  for (const QJsonValue s : Sources(port)) {
    if (s.toObject()["listenurl"].toString().endsWith(mount)) return s.toObject();
  }
  return {};
}

}  // namespace

IcecastServer::IcecastServer(QString sourcePassword) : password_(std::move(sourcePassword)) {}

IcecastServer::~IcecastServer() { Stop(); }

bool IcecastServer::Start() {
  if (port_ == 0) port_ = FreePort();
  const QString folder = dir_.path();
  QFile config(folder + "/icecast.xml");
  if (!config.open(QIODevice::WriteOnly)) return false;
  config.write(QStringLiteral(R"(<icecast>
  <limits><clients>500</clients><sources>8</sources><queue-size>1048576</queue-size><burst-size>65536</burst-size></limits>
  <authentication><source-password>%1</source-password><admin-user>admin</admin-user><admin-password>%1</admin-password></authentication>
  <location>loopback</location><admin>test@localhost</admin><hostname>127.0.0.1</hostname>
  <listen-socket><port>%2</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <fileserve>1</fileserve>
  <paths><basedir>%3</basedir><logdir>%3</logdir><webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>3</loglevel></logging>
  <security><chroot>0</chroot></security>
</icecast>
)")
                   .arg(password_.toHtmlEscaped())
                   .arg(port_)
                   .arg(folder)
                   .toUtf8());
  // Closed before the launch, so the server finds the whole text on disk.
  config.close();
  // A QTemporaryDir is open to its owner alone. The server may run under another user, who has to
  // enter the folder and create its logs there.
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                    QFile::WriteOther | QFile::ExeOther);
  QFile::setPermissions(config.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);

  QString program = QStandardPaths::findExecutable(QStringLiteral("icecast2"));
  if (program.isEmpty()) return false;
  QStringList args{QStringLiteral("-c"), config.fileName()};
  // setpriv becomes the program and icecast2 its first plain argument, followed by icecast2's own
  // options. The list has to be built before `program` is overwritten.
  if (::geteuid() == 0) {
    args = QStringList{QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                       QStringLiteral("--clear-groups"), program} +
           args;
    program = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
  }
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(program, args);
  if (!process_.waitForStarted(5000)) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (process_.state() != QProcess::Running) return false;
    if (!Get(port_, "/status-json.xsl").isEmpty()) return true;
    // Serves as the pause between polls and also notices an exit, which the state check above then
    // turns into an early failure.
    process_.waitForFinished(50);
  }
  // On a timeout the child is left running until Stop or the destructor ends it.
  return false;
}

void IcecastServer::Stop() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  // A polite end first; a server still there after 5 s is killed, so that no child outlives the
  // object.
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

// Needs an earlier Start: until then the port is 0. The mount brings its own leading slash.
QString IcecastServer::Url(const QString& mount) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(mount);
}

int IcecastServer::Listeners(const QString& mount) const {
  // An empty object stands for a mount without a source and also for a server that did not reply.
  const QJsonObject source = SourceOf(port_, mount);
  return source.isEmpty() ? -1 : source["listeners"].toInt();
}

bool IcecastServer::HasSource(const QString& mount) const { return !SourceOf(port_, mount).isEmpty(); }

}  // namespace vantora::test
