#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vantora::test {

// A real nginx with the RTMP module (Debian's libnginx-mod-rtmp) on
// 127.0.0.1, run as a child with a configuration of its own: the
// application "live" takes pushed streams, plays them back over RTMP and
// cuts them into HLS, which its HTTP port serves below /hls/. The ports
// stay the same across Stop and Start.
class NginxRtmpServer {
 public:
  NginxRtmpServer();
  ~NginxRtmpServer();
  NginxRtmpServer(const NginxRtmpServer&) = delete;
  NginxRtmpServer& operator=(const NginxRtmpServer&) = delete;

  // Why no server can be run here (nginx or its RTMP module is missing);
  // empty when one can.
  static QString Missing();

  // Starts nginx and waits until its RTMP port answers; false on failure.
  bool Start();
  // Kills it, as a server that goes away without a word.
  void Stop();

  QString ServerUrl() const;                     // "rtmp://127.0.0.1:P/live"
  QString PlayUrl(const QString& key) const;     // the stream as an RTMP player asks for it
  QString PlaylistUrl(const QString& key) const; // nginx's own HLS playlist of it
  QString ErrorLog() const;

 private:
  QTemporaryDir dir_;
  int rtmpPort_ = 0;
  int httpPort_ = 0;
  QProcess process_;
};

}  // namespace vantora::test
