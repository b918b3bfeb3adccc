// Load for the writer's network sink: N plain HTTP clients that read the
// stream for a while in their own process, then print each one's rate.
// Usage: wm_bench_clients PORT CLIENTS SECONDS

#include <QCoreApplication>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 4) return 2;
  const quint16 port = static_cast<quint16>(std::atoi(argv[1]));
  const int clients = std::atoi(argv[2]);
  const int seconds = std::atoi(argv[3]);
  std::vector<std::unique_ptr<QTcpSocket>> sockets;
  std::vector<qint64> bytes(static_cast<std::size_t>(clients), 0);
  for (int i = 0; i < clients; ++i) {
    auto s = std::make_unique<QTcpSocket>();
    QTcpSocket* raw = s.get();
    QObject::connect(raw, &QTcpSocket::readyRead, [raw, &bytes, i] { bytes[i] += raw->readAll().size(); });
    QObject::connect(raw, &QTcpSocket::connected, [raw] { raw->write("GET / HTTP/1.0\r\n\r\n"); });
    raw->connectToHost("127.0.0.1", port);
    sockets.push_back(std::move(s));
  }
  QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
  app.exec();
  const auto [lo, hi] = std::minmax_element(bytes.begin(), bytes.end());
  std::printf("%d clients: slowest %.1f kbit/s, fastest %.1f kbit/s\n", clients, *lo * 8.0 / 1000 / seconds,
              *hi * 8.0 / 1000 / seconds);
  return 0;
}
