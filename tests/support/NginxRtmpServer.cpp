/*
 * Runs nginx with its RTMP module as a child process for tests. The constructor picks both ports,
 * so the addresses are known before Start and stay valid over restarts. Start writes the
 * configuration, launches nginx and waits for the RTMP port; Stop kills it. Configuration, log and
 * HLS segments share one temporary folder, which lives as long as the object.
 */
#include "support/NginxRtmpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

#include <chrono>

#include "support/FreePort.h"

namespace vantora::test {
namespace {

const QString kNginx = QStringLiteral("/usr/sbin/nginx");
const QString kRtmpModule = QStringLiteral("/usr/lib/nginx/modules/ngx_rtmp_module.so");

bool Answers(int port) {
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
  // An accepted connection is enough; nothing is sent, and the socket closes on return.
  return socket.waitForConnected(200);
}

}  // namespace

NginxRtmpServer::NginxRtmpServer() : rtmpPort_(FreePort()), httpPort_(FreePort()) {}

NginxRtmpServer::~NginxRtmpServer() { Stop(); }

QString NginxRtmpServer::Missing() {
  if (!QFileInfo(kNginx).isExecutable()) return QStringLiteral("nginx is not installed (scripts/install-test-peers)");
  if (!QFileInfo::exists(kRtmpModule))
    return QStringLiteral("nginx's RTMP module is not installed (scripts/install-test-peers)");
  return {};
}

bool NginxRtmpServer::Start() {
  const QString folder = dir_.path();
  // Made ahead of the launch for the hls_path of the configuration; it is also what the HTTP
  // server shows as /hls/.
  QDir(folder).mkpath(QStringLiteral("hls"));
  QFile config(folder + QStringLiteral("/nginx.conf"));
  if (!config.open(QIODevice::WriteOnly)) return false;
  // One process, in the foreground, everything it writes in its own folder.
  config.write(QStringLiteral(R"(load_module %1;
daemon off;
master_process off;
pid %2/nginx.pid;
error_log %2/error.log info;
events { worker_connections 64; }
rtmp {
  server {
    listen 127.0.0.1:%3;
    application live {
      live on;
      wait_key on;
      hls on;
      hls_path %2/hls;
      hls_fragment 1s;
      hls_playlist_length 6s;
    }
  }
}
http {
  access_log off;
  client_body_temp_path %2/body;
  proxy_temp_path %2/proxy;
  fastcgi_temp_path %2/fastcgi;
  uwsgi_temp_path %2/uwsgi;
  scgi_temp_path %2/scgi;
  types { application/vnd.apple.mpegurl m3u8; video/mp2t ts; }
  server { listen 127.0.0.1:%4; root %2; }
}
)")
                   .arg(kRtmpModule, folder)
                   .arg(rtmpPort_)
                   .arg(httpPort_)
                   .toUtf8());
  config.close();
  process_.setProcessChannelMode(QProcess::ForwardedChannels);
  // The log is named on the command line as well, because nginx opens an error log before it has
  // read its configuration.
  process_.start(kNginx, {QStringLiteral("-p"), folder, QStringLiteral("-c"), config.fileName(), QStringLiteral("-e"),
                          folder + QStringLiteral("/error.log")});
  if (!process_.waitForStarted(5000)) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // With "daemon off" the child is the server itself, so its end means that the start failed,
    // for instance on a port already taken.
    if (process_.state() != QProcess::Running) return false;
    if (Answers(rtmpPort_)) return true;
    process_.waitForFinished(50);
  }
  return false;
}

void NginxRtmpServer::Stop() {
  if (process_.state() == QProcess::NotRunning) return;
  // With "master_process off" there are no worker processes, so this one kill takes down the whole
  // server.
  process_.kill();
  process_.waitForFinished(5000);
}

QString NginxRtmpServer::ServerUrl() const { return QStringLiteral("rtmp://127.0.0.1:%1/live").arg(rtmpPort_); }

QString NginxRtmpServer::PlayUrl(const QString& key) const { return ServerUrl() + QLatin1Char('/') + key; }

// The stream's key names the playlist file: "cam" is served as /hls/cam.m3u8.
QString NginxRtmpServer::PlaylistUrl(const QString& key) const {
  return QStringLiteral("http://127.0.0.1:%1/hls/%2.m3u8").arg(httpPort_).arg(key);
}

QString NginxRtmpServer::ErrorLog() const {
  // Read from disk on each call, also after Stop. Without a log the result is empty.
  QFile file(dir_.path() + QStringLiteral("/error.log"));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace vantora::test
