// A hundred HLS players behind a real nginx caching proxy (Debian's nginx,
// started as a child with its own configuration): every player gets the
// same segments, which decode, while the writer's server is asked for each
// segment about once.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include "support/HlsFetch.h"
#include "WriterHarness.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

using namespace std::chrono_literals;

constexpr char kNginx[] = "/usr/sbin/nginx";

// The cache a README reader puts in front: segments kept as the server
// says (immutable), the playlist for a second, one request upstream per
// object however many players ask at once, and one User-Agent upstream so
// the source counts the cache as one viewer.
QString CacheConfig(const QString& dir, int port, int upstream) {
  return QStringLiteral(R"(daemon off;
master_process off;
worker_processes 1;
pid %1/nginx.pid;
error_log %1/error.log;
events { worker_connections 2048; }
http {
  log_format cache '$uri $upstream_cache_status $status';
  access_log %1/access.log cache;
  client_body_temp_path %1/body;
  proxy_temp_path %1/proxy;
  fastcgi_temp_path %1/fastcgi;
  uwsgi_temp_path %1/uwsgi;
  scgi_temp_path %1/scgi;
  proxy_cache_path %1/cache keys_zone=hls:10m max_size=200m inactive=1m;
  server {
    listen 127.0.0.1:%2;
    location /hls/ {
      proxy_pass http://127.0.0.1:%3;
      proxy_set_header User-Agent "nginx-cache";
      proxy_cache hls;
      proxy_cache_lock on;
      proxy_cache_lock_timeout 5s;
      location ~ \.m3u8$ {
        proxy_pass http://127.0.0.1:%3;
        proxy_set_header User-Agent "nginx-cache";
        proxy_cache hls;
        proxy_cache_lock on;
        proxy_ignore_headers Cache-Control Expires;
        proxy_cache_valid 200 1s;
      }
    }
  }
}
)")
      .arg(dir)
      .arg(port)
      .arg(upstream);
}

TEST(HlsBehindACache, HundredPlayersDecodeWhileTheServerSeesEachSegmentAboutOnce) {
  if (!QFileInfo(kNginx).isExecutable()) GTEST_SKIP() << "nginx is not installed (scripts/install-test-peers)";
  WriterHarness h;
  const int port = FreePort();
  TASFWriter& w = h.Writer();
  w.SetPort(port);
  w.SetMaxUsers(5);
  ASSERT_EQ(wm::WriterBin::Join(w, h.Graph()), hr::S_OK);
  ASSERT_EQ(w.ConfigureFilterUsingProfile(TestProfile(320, 240, 25, 404, "96 kbps, 44 kHz, stereo CBR")), hr::S_OK);
  w.RemoveSink(0);
  h.AddSources({.live = true});
  ASSERT_TRUE(h.Play());

  QTemporaryDir dir;
  const int cachePort = FreePort();
  QFile config(dir.filePath("nginx.conf"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write(CacheConfig(dir.path(), cachePort, port).toUtf8());
  config.close();
  QProcess nginx;
  nginx.start(kNginx, {"-c", config.fileName(), "-p", dir.path(), "-e", dir.filePath("error.log")});
  ASSERT_TRUE(nginx.waitForStarted());
  ASSERT_TRUE(WaitFor([&] { return HttpGet(cachePort, "/hls/live.m3u8").status == 200; }, 20s))
      << QString::fromUtf8(nginx.readAllStandardError()).toStdString();

  QTemporaryDir saved;
  // Two real players beside the hundred fetchers, through the cache too.
  QProcess players[2];
  for (QProcess& player : players)
    player.start("ffmpeg", {"-v", "error", "-i", QStringLiteral("http://127.0.0.1:%1/hls/live.m3u8").arg(cachePort),
                            "-t", "6", "-f", "null", "-"});
  const ToolRun run = RunServing("/usr/bin/python3", {VANTORA_HLS_CLIENTS, "--port", QString::number(cachePort),
                                                      "--clients", "100", "--seconds", "8", "--save", saved.path()},
                                 120s);
  for (QProcess& player : players) {
    EXPECT_TRUE(WaitFor([&] { return player.state() == QProcess::NotRunning; }, 60s));
    EXPECT_EQ(player.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(player.readAllStandardError()).toStdString(), "");
  }
  nginx.kill();
  nginx.waitForFinished();
  ASSERT_TRUE(run.finished) << run.err.toStdString();
  const QJsonObject seen = QJsonDocument::fromJson(run.out.toUtf8()).object();
  ASSERT_FALSE(seen.isEmpty()) << run.err.toStdString();
  EXPECT_EQ(seen["failure_count"].toInt(), 0) << run.out.toStdString();
  EXPECT_TRUE(seen["mismatches"].toArray().isEmpty()) << run.out.toStdString();
  EXPECT_GE(seen["fewest_per_client"].toInt(), 6) << run.out.toStdString();

  // Every segment, in order, decodes.
  QFile joined(saved.filePath("all.ts"));
  ASSERT_TRUE(joined.open(QIODevice::WriteOnly));
  for (const QJsonValue& name : seen["names"].toArray()) {
    QFile part(saved.filePath(name.toString()));
    ASSERT_TRUE(part.open(QIODevice::ReadOnly));
    joined.write(part.readAll());
  }
  joined.close();
  const ToolRun decoded = RunServing("ffmpeg", {"-v", "error", "-i", joined.fileName(), "-f", "null", "-"});
  EXPECT_EQ(decoded.exitCode, 0);
  EXPECT_EQ(decoded.err, "");

  // What reached the writer's server: the cache's misses.
  QFile log(dir.filePath("access.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  int segmentRequests = 0, upstream = 0;
  for (const QByteArray& line : log.readAll().split('\n')) {
    if (!line.contains(".ts ")) continue;
    ++segmentRequests;
    if (!line.contains(" HIT ")) ++upstream;
  }
  const int distinct = seen["distinct"].toInt();
  std::printf("players fetched %d segments (%d distinct) through the cache; %d went to the server\n",
              segmentRequests, distinct, upstream);
  EXPECT_GE(segmentRequests, 100 * 6);
  EXPECT_LE(upstream, distinct + distinct / 5 + 2);
  // The cache is one viewer to the source.
  int count = -1;
  w.GetClientCount(count);
  EXPECT_LE(count, 1);
}

}  // namespace
}  // namespace vantora::test
