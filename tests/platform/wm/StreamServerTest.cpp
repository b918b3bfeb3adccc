// The writer's network sink with real clients: ffprobe over HTTP and MMSH,
// raw sockets for limits, bad input and cycles.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>
#include <sys/socket.h>

#include "WriterHarness.h"
#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "platform/wm/AsfParse.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

// Plays a live 320x240 stream through the writer harness and looks at the writer's network port
// from the client side. The LiveWriter fixture gives each of its tests a fresh harness and port
// with the graph already running. Connect and ReadAtLeast then talk to the port through Qt
// sockets, and RawConnection does so where a burst must arrive at once. Most checks pair what a
// client received with the server's own client count, which follows a connection's end with some
// delay and is therefore polled with WaitFor. The limit here is both what the fixture gives the
// writer and how many clients the full-house tests open, so the two stay in step.
constexpr int kMaxUsers = 50;

// Request heads as ffmpeg's and GStreamer's HTTP clients send them.
QByteArray LavfHead(int port) {
  // The open-ended Range asks for everything from byte 0. HasStream still wants a plain 200 answer
  // to it, since a live stream has no byte positions to resume from.
  return "GET / HTTP/1.1\r\nUser-Agent: Lavf/59.27.100\r\nAccept: */*\r\nRange: bytes=0-\r\nConnection: close\r\n"
         "Host: 127.0.0.1:" +
         QByteArray::number(port) + "\r\nIcy-MetaData: 1\r\n\r\n";
}
// Differs from the other head in asking for Keep-Alive, sending no Range and writing icy-metadata
// in lower case. The burst tests alternate the two heads.
QByteArray SoupHead(int port) {
  return "GET / HTTP/1.1\r\nUser-Agent: GStreamer souphttpsrc 1.22.0 libsoup/3.2.3\r\nAccept-Encoding: identity\r\n"
         "Connection: Keep-Alive\r\nHost: 127.0.0.1:" +
         QByteArray::number(port) + "\r\nicy-metadata: 1\r\n\r\n";
}

// A plain socket: its connect completes in the kernel before the server
// accepts it, so a burst of them arrives as one.
class RawConnection {
 public:
  // Blocks until connected. A failed socket or connect leaves the descriptor at -1, so Open() is
  // how a caller learns of it.
  explicit RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) Close();
  }
  ~RawConnection() { Close(); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Open() const { return fd_ >= 0; }
  // True only if the kernel took the whole request in one call. MSG_NOSIGNAL turns a write to a
  // closed peer into an error return; without it SIGPIPE would end the test process.
  bool Send(const QByteArray& bytes) {
    return Open() && ::send(fd_, bytes.constData(), bytes.size(), MSG_NOSIGNAL) == bytes.size();
  }
  // Takes what has arrived; false once the server has closed.
  bool Pump() {
    char buf[65536];
    // Reads until the kernel has nothing more, without waiting, so one thread can serve many
    // connections by calling this in turn. An orderly close (0) and a hard error both close the
    // descriptor; what was received stays readable, and later calls return false at once.
    while (Open()) {
      const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        received_.append(buf, n);
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // Drained for now, and the connection is still up.
        return true;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        Close();
      }
    }
    return false;
  }
  const QByteArray& Received() const { return received_; }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    // The reset makes a second Close harmless: the destructor calls it again after Pump or a
    // failed connect already has.
    fd_ = -1;
  }
  int fd_ = -1;
  QByteArray received_;
};

// A plain client's stream: the answer, the ASF header and `packets` data
// packets, the first starting a key frame.
bool HasStream(const QByteArray& data, int packets) {
  // Called again and again on a growing buffer, so a missing blank line just means "not yet".
  const int headEnd = data.indexOf("\r\n\r\n");
  if (headEnd < 0 || !data.startsWith("HTTP/1.0 200 OK")) return false;
  const QByteArray body = data.mid(headEnd + 4);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(body.constData());
  const auto info = wm::ParseAsfHeader(bytes, body.size());
  // The order of the conditions matters: the header must have parsed before its fields are used,
  // and the size check must pass before the packet is read. With a header of 5000 bytes, packets
  // of 1500 and `packets` at 4, the body needs 5000 + 4 * 1500 = 11000 bytes. `packets` must be at
  // least 1, or the first packet might not be there to look at.
  return info && info->videoStream > 0 &&
         static_cast<std::size_t>(body.size()) >= info->headerSize + packets * info->packetSize &&
         wm::AsfPacketStartsKeyFrame(bytes + info->headerSize, info->packetSize, info->videoStream);
}

class LiveWriter : public ::testing::Test {
 protected:
  // Port and limit are set before Join, because Join is what binds the port and reports one in
  // use. A fatal failure in here keeps the test body from running.
  void SetUp() override {
    port_ = FreePort();
    TASFWriter& w = h_.Writer();
    w.SetPort(port_);
    w.SetMaxUsers(kMaxUsers);
    ASSERT_EQ(wm::WriterBin::Join(w, h_.Graph()), hr::S_OK);
    ASSERT_EQ(w.ConfigureFilterUsingProfile(TestProfile(320, 240, 25, 404, "96 kbps, 44 kHz, stereo CBR")), hr::S_OK);
    w.AddAttribute(0, "Title", "Live title");
    w.AddAttribute(0, "Author", "Live author");
    w.AddAttribute(0, "Copyright", "Live copyright");
    w.AddAttribute(0, "Description", "Live description");
    // The port keeps serving without sink 0, so the tests depend on the network output alone.
    w.RemoveSink(0);
    h_.AddSources({.live = true});
    ASSERT_TRUE(h_.Play());
  }

  int Count() {
    // Starts at a value no test waits for, so a call that left it untouched could not pass for a
    // real count.
    int n = -1;
    EXPECT_EQ(h_.Writer().GetClientCount(n), hr::S_OK);
    return n;
  }

  // An empty request gives a connection that has said nothing yet, which the tests use for silent
  // clients and for one that asks later.
  std::unique_ptr<QTcpSocket> Connect(const QByteArray& request) {
    auto s = std::make_unique<QTcpSocket>();
    s->connectToHost("127.0.0.1", port_);
    EXPECT_TRUE(s->waitForConnected(5000));
    if (!request.isEmpty()) {
      s->write(request);
      s->waitForBytesWritten(5000);
    }
    return s;
  }

  // Reads until `n` bytes have arrived or the peer closes.
  static QByteArray ReadAtLeast(QTcpSocket& s, int n, int timeoutMs = 15000) {
    QByteArray data;
    QElapsedTimer t;
    t.start();
    // Running out of time is no failure here: the caller gets what came and judges it. Tests that
    // pass 1 << 20 or 1 << 30 ask for more than they expect, and so read until the server closes
    // or the time is up.
    while (data.size() < n && t.elapsed() < timeoutMs) {
      // Gives up early only if nothing is buffered, nothing came in 500 ms and the connection is
      // gone. A quiet but open connection is waited on further, and bytes left over from a closed
      // one are still collected.
      if (s.bytesAvailable() == 0 && !s.waitForReadyRead(500) && s.state() != QAbstractSocket::ConnectedState) break;
      data += s.readAll();
    }
    return data;
  }

  WriterHarness h_;
  int port_ = 0;
};

// The first stream of that type, or an empty object. Fields of an empty object read as empty
// strings and zeros, so a missing stream fails the comparisons instead of crashing.
QJsonObject StreamOf(const QJsonObject& probe, const QString& type) {
  for (const auto& s : probe["streams"].toArray())
    if (s.toObject()["codec_type"].toString() == type) return s.toObject();
  return {};
}

// The expected values are those SetUp configured, as ffprobe names them: the writer's Author comes
// out as "artist" and its Description as "Comment". Change them together with SetUp.
void ExpectStream(const QJsonObject& probe) {
  const QJsonObject v = StreamOf(probe, "video");
  EXPECT_EQ(v["codec_name"].toString(), "wmv2");
  EXPECT_EQ(v["width"].toInt(), 320);
  EXPECT_EQ(v["height"].toInt(), 240);
  EXPECT_EQ(v["r_frame_rate"].toString(), "25/1");
  EXPECT_EQ(StreamOf(probe, "audio")["codec_name"].toString(), "wmav2");
  const QJsonObject tags = probe["format"].toObject()["tags"].toObject();
  EXPECT_EQ(tags["Title"].toString(), "Live title");
  EXPECT_EQ(tags["artist"].toString(), "Live author");
  EXPECT_EQ(tags["Copyright"].toString(), "Live copyright");
  EXPECT_EQ(tags["Comment"].toString().toStdString(), "Live description") << QJsonDocument(tags).toJson().constData();
}

TEST_F(LiveWriter, PlainHttpAndMmshClientsSeeCodecsPictureAndAttributes) {
  ExpectStream(Probe(QString("http://127.0.0.1:%1/").arg(port_)));
  ExpectStream(Probe(QString("mmsh://127.0.0.1:%1/").arg(port_)));
  // Both probes have exited by now, but the server has yet to notice the closed connections, hence
  // the wait.
  EXPECT_TRUE(WaitFor([&] { return Count() == 0; }, std::chrono::seconds(3)));
}

TEST_F(LiveWriter, PlainClientGetsHeaderThenAKeyFrameFirst) {
  auto s = Connect("GET / HTTP/1.0\r\nUser-Agent: test\r\n\r\n");
  // Enough to hold the answer, the ASF header and at least one data packet; the size assertion
  // below confirms that before the packet is read.
  QByteArray data = ReadAtLeast(*s, 64 * 1024);
  const int headEnd = data.indexOf("\r\n\r\n");
  ASSERT_GT(headEnd, 0);
  const QByteArray head = data.left(headEnd);
  EXPECT_TRUE(head.startsWith("HTTP/1.0 200 OK"));
  EXPECT_TRUE(head.contains("Content-Type: video/x-ms-asf"));
  const QByteArray body = data.mid(headEnd + 4);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(body.constData());
  const auto info = wm::ParseAsfHeader(bytes, body.size());
  ASSERT_TRUE(info.has_value());
  ASSERT_GT(info->videoStream, 0);
  ASSERT_GE(static_cast<std::size_t>(body.size()), info->headerSize + info->packetSize);
  EXPECT_TRUE(wm::AsfPacketStartsKeyFrame(bytes + info->headerSize, info->packetSize, info->videoStream));
  EXPECT_TRUE(WaitFor([&] { return Count() == 1; }, std::chrono::seconds(2)));
  // Destroying the socket closes the connection, and the count has to follow within a second.
  s.reset();
  EXPECT_TRUE(WaitFor([&] { return Count() == 0; }, std::chrono::seconds(1)));
}

TEST_F(LiveWriter, ClientsListsEachPlayerWithItsProtocolAndUserAgentUntilItLeaves) {
  auto plain = Connect("GET / HTTP/1.0\r\nUser-Agent: PlainViewer/2.1\r\n\r\n");
  auto player = Connect("GET / HTTP/1.0\r\nUser-Agent: NSPlayer/9.0.0.2980\r\nPragma: xPlayStrm=1\r\n\r\n");
  // Reading from both first makes sure that each is being served before the list is looked at.
  ASSERT_FALSE(ReadAtLeast(*plain, 8192).isEmpty());
  ASSERT_FALSE(ReadAtLeast(*player, 8192).isEmpty());
  const auto startedMs = QDateTime::currentMSecsSinceEpoch();
  const auto find = [](const std::vector<wm::StreamClientInfo>& list, const std::string& agent) {
    return std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.userAgent == agent; });
  };
  std::vector<wm::StreamClientInfo> list;
  ASSERT_TRUE(WaitFor([&] {
    list = h_.Writer().Clients();
    return list.size() == 2 && find(list, "PlainViewer/2.1")->bytesSent > 0;
  }));
  const auto http = find(list, "PlainViewer/2.1");
  const auto mms = find(list, "NSPlayer/9.0.0.2980");
  ASSERT_NE(mms, list.end());
  EXPECT_EQ(http->protocol, "HTTP");
  EXPECT_EQ(mms->protocol, "MMS");
  // The server names a client by its remote end, which is the local port of the socket on this
  // side.
  EXPECT_EQ(http->address, "127.0.0.1:" + std::to_string(plain->localPort()));
  EXPECT_EQ(mms->address, "127.0.0.1:" + std::to_string(player->localPort()));
  // The start time is compared in epoch milliseconds. The local time was taken after two reads
  // that may be slow, so the margin is wide.
  EXPECT_LE(std::abs(http->connectedSinceMs - startedMs), 20000);

  plain.reset();
  ASSERT_TRUE(WaitFor([&] {
    list = h_.Writer().Clients();
    return list.size() == 1;
  }));
  EXPECT_EQ(list.front().userAgent, "NSPlayer/9.0.0.2980");
  // The NSPlayer connection is still open on this side, so the empty list comes from the stop and
  // not from the client leaving.
  h_.Stop();
  EXPECT_TRUE(h_.Writer().Clients().empty());
}

TEST_F(LiveWriter, ListensOnIPv6Too) {
  QTcpServer v6;
  // Listening on any free port of the IPv6 loopback shows whether the machine has IPv6 at all;
  // without it the test is skipped rather than failed.
  if (!v6.listen(QHostAddress::LocalHostIPv6, 0)) GTEST_SKIP() << "no IPv6 here";
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHostIPv6, port_);
  ASSERT_TRUE(s.waitForConnected(5000));
  s.write("GET / HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(ReadAtLeast(s, 4096).startsWith("HTTP/1.0 200 OK"));
}

TEST_F(LiveWriter, WmspPlayIsFramedAndEndsWithEndOfStream) {
  auto s = Connect(
      "GET / HTTP/1.0\r\nUser-Agent: NSPlayer/7.10.0.3059\r\nPragma: no-cache,rate=1.000,stream-time=0\r\n"
      "Pragma: xPlayStrm=1\r\nPragma: xClientGUID={3300AD50-2C39-46c0-AE0A-70DE4A1B2B01}\r\n\r\n");
  QByteArray data = ReadAtLeast(*s, 96 * 1024);
  const int headEnd = data.indexOf("\r\n\r\n");
  ASSERT_GT(headEnd, 0);
  const QByteArray head = data.left(headEnd);
  EXPECT_TRUE(head.contains("Content-Type: application/x-mms-framed"));
  EXPECT_TRUE(head.contains("features=\"broadcast\""));
  EXPECT_TRUE(head.contains("client-id="));
  QByteArray body = data.mid(headEnd + 4);
  auto u8 = [&](int at) { return static_cast<std::uint8_t>(body[at]); };
  // The framing is little-endian: bytes 34 12 read as 0x1234.
  auto u16 = [&](int at) { return u8(at) | (u8(at + 1) << 8); };
  auto u32 = [&](int at) { return static_cast<std::uint32_t>(u16(at) | (u16(at + 2) << 16)); };
  ASSERT_EQ(body.left(2), "$H");
  const int hLen = u16(2);
  EXPECT_EQ(u8(9), 0x0C);
  // Each piece is a two-byte mark, a two-byte length and then that many bytes. The length is
  // repeated at offset 10, and both must agree.
  EXPECT_EQ(u16(10), hLen);
  // The length does not count the first four bytes, so the next piece starts at 4 + length.
  int at = 4 + hLen;
  int packets = 0;
  std::uint32_t lastLocation = 0;
  // Twelve bytes cover all the fields read below. The last packet may be cut off by the end of the
  // read, in which case `at` ends up past the body.
  while (at + 12 <= body.size()) {
    ASSERT_EQ(body.mid(at, 2), "$D") << at;
    const int len = u16(at + 2);
    EXPECT_EQ(u16(at + 10), len);
    const std::uint32_t location = u32(at + 4);
    // The first location may be any number, as the client joins a running broadcast; from then on
    // each packet must follow the last without a gap.
    if (packets > 0) {
      EXPECT_EQ(location, lastLocation + 1);
    }
    // This counter is one byte wide and starts at 0 for this client, so packet 256 would carry 0
    // again.
    EXPECT_EQ(u8(at + 9), static_cast<std::uint8_t>(packets));
    lastLocation = location;
    ++packets;
    at += 4 + len;
  }
  EXPECT_GT(packets, 3);
  // The broadcast ends: the player is told so.
  h_.Writer().LeaveGraph();
  // If the last packet was cut off, mid() past the end gives nothing and the packet's rest comes
  // with the new read. If fewer than twelve bytes of a piece were left, they are kept. Only the
  // very end is compared, so either case works.
  const QByteArray tail = body.mid(at) + ReadAtLeast(*s, 1 << 30, 5000);
  // The length 8 must be given because the mark contains zero bytes, at which a plain C string
  // would end. It is "$E", the length 4 in little-endian and four zero bytes.
  EXPECT_TRUE(tail.endsWith(QByteArray("$E\x04\x00\x00\x00\x00\x00", 8)));
}

TEST_F(LiveWriter, WmspStopEndsThatPlayersStreamAndLogIsAnswered) {
  auto player = Connect("GET / HTTP/1.0\r\nUser-Agent: NSPlayer/9.0\r\nPragma: xPlayStrm=1\r\n\r\n");
  const QByteArray start = ReadAtLeast(*player, 2048);
  // The server picks the id and tells it in the answer's head; the stop below has to name it.
  const QRegularExpressionMatch id = QRegularExpression("client-id=(\\d+)").match(QString::fromLatin1(start));
  ASSERT_TRUE(id.hasMatch());
  EXPECT_TRUE(WaitFor([&] { return Count() == 1; }, std::chrono::seconds(2)));
  auto log = Connect("POST / HTTP/1.0\r\nUser-Agent: NSPlayer/9.0\r\nContent-Type: application/x-wms-LogStats\r\n"
                     "Content-Length: 5\r\n\r\nhello");
  EXPECT_TRUE(ReadAtLeast(*log, 1 << 20, 5000).startsWith("HTTP/1.0 200 OK"));
  // The stop comes over a connection of its own, so only the id links it to the player's stream.
  auto stop = Connect("POST / HTTP/1.1\r\nUser-Agent: NSPlayer/9.0\r\nPragma: xStopStrm=1, client-id=" +
                      id.captured(1).toLatin1() + "\r\n\r\n");
  EXPECT_TRUE(ReadAtLeast(*stop, 1 << 20, 5000).startsWith("HTTP/1.0 200 OK"));
  const QByteArray rest = ReadAtLeast(*player, 1 << 30, 5000);
  EXPECT_TRUE(rest.endsWith(QByteArray("$E\x04\x00\x00\x00\x00\x00", 8)));
  EXPECT_TRUE(WaitFor([&] { return Count() == 0; }, std::chrono::seconds(1)));
}

// A player describes, plays with the client id the describe answer gave it,
// and stops with that id: the play keeps the id and the stop ends it.
TEST_F(LiveWriter, WmspDescribePlayStopKeepsThePlayersClientId) {
  const QRegularExpression idToken("client-id=(\\d+)");
  // Without xPlayStrm this asks for a description only: the ASF header comes back and no client is
  // counted for it.
  auto describe = Connect("GET / HTTP/1.0\r\nUser-Agent: NSPlayer/9.0\r\nPragma: no-cache,rate=1.000,stream-time=0\r\n\r\n");
  const QByteArray described = ReadAtLeast(*describe, 1 << 20, 5000);
  ASSERT_TRUE(described.startsWith("HTTP/1.0 200 OK")) << described.left(200).constData();
  ASSERT_TRUE(described.contains("Content-Type: application/vnd.ms.wms-hdr.asfv1"));
  const QByteArray id = idToken.match(QString::fromLatin1(described)).captured(1).toLatin1();
  ASSERT_FALSE(id.isEmpty());

  auto player = Connect("GET / HTTP/1.0\r\nUser-Agent: NSPlayer/9.0\r\nPragma: client-id=" + id +
                        "\r\nPragma: xPlayStrm=1\r\n\r\n");
  const QByteArray start = ReadAtLeast(*player, 2048);
  // Only the head is searched, as the bytes after it are binary stream data.
  const QByteArray head = start.left(start.indexOf("\r\n\r\n"));
  EXPECT_EQ(idToken.match(QString::fromLatin1(head)).captured(1).toLatin1(), id) << head.constData();
  EXPECT_FALSE(head.contains("xResetStrm")) << head.constData();
  ASSERT_TRUE(WaitFor([&] { return Count() == 1; }, std::chrono::seconds(2)));

  // Stops that name no session of this server stop nothing and say so.
  struct Refused {
    QByteArray pragma;
    QByteArray status;
  };
  // Flipping the lowest bit gives a well-formed id that differs from the player's, say 1001 for
  // 1000: not found. A missing id and one above the 32-bit range (4294967295) are bad requests
  // instead.
  const Refused refused[] = {
      {"xStopStrm=1, client-id=" + QByteArray::number(id.toULongLong() ^ 1u), "HTTP/1.0 404 Not Found"},
      {"xStopStrm=1", "HTTP/1.0 400 Bad Request"},
      {"xStopStrm=1, client-id=99999999999", "HTTP/1.0 400 Bad Request"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.pragma.constData());
    auto stop = Connect("POST / HTTP/1.1\r\nUser-Agent: NSPlayer/9.0\r\nPragma: " + r.pragma +
                        "\r\nContent-Length: 0\r\n\r\n");
    EXPECT_TRUE(ReadAtLeast(*stop, 1 << 20, 5000).startsWith(r.status));
  }
  EXPECT_EQ(Count(), 1);
  EXPECT_GT(ReadAtLeast(*player, 8192, 5000).size(), 0) << "the stream goes on";

  // Here the id comes before xStopStrm and in a header line of its own, the reverse of the refused
  // stops, so neither the order nor the split may matter.
  auto stop = Connect("POST / HTTP/1.1\r\nUser-Agent: NSPlayer/9.0\r\nPragma: client-id=" + id +
                      "\r\nPragma: xStopStrm=1\r\nContent-Length: 0\r\n\r\n");
  const QByteArray stopped = ReadAtLeast(*stop, 1 << 20, 5000);
  EXPECT_TRUE(stopped.startsWith("HTTP/1.0 200 OK")) << stopped.constData();
  EXPECT_TRUE(stopped.contains("client-id=" + id)) << stopped.constData();
  const QByteArray rest = ReadAtLeast(*player, 1 << 30, 5000);
  EXPECT_TRUE(rest.endsWith(QByteArray("$E\x04\x00\x00\x00\x00\x00", 8)));
  EXPECT_TRUE(WaitFor([&] { return Count() == 0; }, std::chrono::seconds(1)));

  // A play naming a session the server does not hold gets a new one and is told.
  auto stranger = Connect("GET / HTTP/1.0\r\nUser-Agent: NSPlayer/9.0\r\nPragma: client-id=12345, xPlayStrm=1\r\n\r\n");
  const QByteArray strangerStart = ReadAtLeast(*stranger, 2048);
  const QByteArray strangerHead = strangerStart.left(strangerStart.indexOf("\r\n\r\n"));
  EXPECT_TRUE(strangerHead.contains("xResetStrm=1")) << strangerHead.constData();
  // The comma keeps a new id that merely begins with these digits, such as 123456, from matching.
  EXPECT_FALSE(strangerHead.contains("client-id=12345,")) << strangerHead.constData();
}

TEST_F(LiveWriter, FiftyServedOneRefusedAndCountFollows) {
  std::vector<std::unique_ptr<QTcpSocket>> clients;
  for (int i = 0; i < kMaxUsers; ++i) {
    clients.push_back(Connect("GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
    // Waiting for each answer before the next connect fills the places one by one. Sixteen bytes
    // are enough for the twelve compared.
    ASSERT_TRUE(ReadAtLeast(*clients.back(), 16).startsWith("HTTP/1.0 200"));
  }
  EXPECT_TRUE(WaitFor([&] { return Count() == kMaxUsers; }, std::chrono::seconds(2)));
  auto extra = Connect("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_TRUE(ReadAtLeast(*extra, 1 << 20, 5000).startsWith("HTTP/1.0 503 Server Too Busy"));
  EXPECT_EQ(Count(), kMaxUsers);
  // Every client keeps receiving.
  for (auto& c : clients) EXPECT_GT(ReadAtLeast(*c, 8000).size(), 8000);
  // Destroys forty of the sockets, which closes their connections.
  clients.resize(10);
  EXPECT_TRUE(WaitFor([&] { return Count() == 10; }, std::chrono::seconds(1)));
}

// A player leaving a full house makes room for one asking at that moment:
// the newcomer is not refused for the place of a player whose end the server
// has yet to read. The newcomer connects first and asks as the other
// leaves, so that its request and the other's end reach the server together.
TEST_F(LiveWriter, APlayerArrivingAsAnotherLeavesAFullHouseIsServed) {
  // Whether the two events reach the server together is a matter of timing, so one round proves
  // little.
  for (int round = 1; round <= 40; ++round) {
    SCOPED_TRACE(round);
    // Connected before the house fills, but it has asked for nothing yet and so takes no place:
    // all fifty others are still served.
    auto next = Connect({});
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < kMaxUsers; ++i) {
      clients.push_back(Connect("GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
      ASSERT_TRUE(ReadAtLeast(*clients.back(), 16).startsWith("HTTP/1.0 200"));
    }
    ASSERT_TRUE(WaitFor([&] { return Count() == kMaxUsers; }, std::chrono::seconds(2)));
    // Straight to the socket: the socket object's own buffering would let
    // the server see the end alone first.
    const QByteArray request = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
    // abort() closes at once without flushing, so the end goes out right before the request on the
    // next line.
    clients.back()->abort();
    ASSERT_EQ(::send(static_cast<int>(next->socketDescriptor()), request.constData(), request.size(), MSG_NOSIGNAL),
              request.size());
    const QByteArray start = ReadAtLeast(*next, 16);
    EXPECT_TRUE(start.startsWith("HTTP/1.0 200")) << start.constData();
    next->abort();
    for (auto& c : clients) c->abort();
    // Each round must start from an empty house, or its fifty clients would not all fit.
    ASSERT_TRUE(WaitFor([&] { return Count() == 0; }, std::chrono::seconds(2)));
  }
}

TEST_F(LiveWriter, BadRequestsAreAnsweredAndNeverCounted) {
  struct Case {
    QByteArray request;
    QByteArray status;
  };
  // The two 431 cases differ in that the second head never ends: it must be refused while still
  // arriving. The 413 case sends no body, so the declared length alone decides.
  const Case cases[] = {
      {"\x01\x02garbage\r\n\r\n", "HTTP/1.0 400"},
      {"BREW / HTTP/1.1\r\n\r\n", "HTTP/1.0 501"},
      {"GET / HTTP/1.1\r\nX: " + QByteArray(10000, 'a') + "\r\n\r\n", "HTTP/1.0 431"},
      {"GET / HTTP/1.1\r\nX: " + QByteArray(20000, 'a'), "HTTP/1.0 431"},
      {"POST / HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n", "HTTP/1.0 413"},
      {"POST / HTTP/1.0\r\nUser-Agent: NSPlayer/9.0\r\nPragma: xKeepAliveInPause=1\r\n\r\n", "HTTP/1.0 200"},
      {"GET /\r\n\r\n", "HTTP/1.0 400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.left(40).toStdString());
    auto s = Connect(c.request);
    EXPECT_TRUE(ReadAtLeast(*s, 1 << 20, 5000).startsWith(c.status));
  }
  // A silent connection is no client and is closed at the request deadline.
  auto silent = Connect({});
  EXPECT_EQ(Count(), 0);
  // The socket notices the server's close only while it is being serviced, which waitForReadyRead
  // does. The comma drops its result and yields false, so the state is looked at again on the next
  // poll.
  EXPECT_TRUE(WaitFor([&] { return silent->state() != QAbstractSocket::ConnectedState || (silent->waitForReadyRead(100), false); },
                      std::chrono::seconds(15)));
  ExpectStream(Probe(QString("http://127.0.0.1:%1/").arg(port_)));
}

TEST_F(LiveWriter, AStalledReaderIsDroppedAndOthersKeepUp) {
  QTemporaryDir logDir;
  // The log goes to a temporary folder, set before the clients connect so that the message about
  // the drop lands there.
  SetProgramFolder(logDir.path() + "/");
  SetLogEnabled(true);
  QTcpSocket stalled;
  // Qt stops reading from the kernel once 4096 bytes are buffered, and nobody reads this socket.
  // Without the limit Qt could go on taking in the stream, and the server would see no stall.
  stalled.setReadBufferSize(4096);
  stalled.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
  stalled.connectToHost("127.0.0.1", port_);
  ASSERT_TRUE(stalled.waitForConnected(5000));
  stalled.write("GET / HTTP/1.0\r\n\r\n");
  auto reader = Connect("GET / HTTP/1.0\r\n\r\n");
  QByteArray received;
  ASSERT_TRUE(WaitFor([&] { return Count() == 2; }, std::chrono::seconds(3)));
  const bool dropped = WaitFor(
      [&] {
        // The poll also drains the good reader; otherwise it would fall behind like the stalled
        // one and be dropped too.
        received += reader->readAll();
        return Count() == 1;
      },
      std::chrono::seconds(40));
  SetLogEnabled(false);
  EXPECT_TRUE(dropped);
  EXPECT_EQ(reader->state(), QAbstractSocket::ConnectedState);
  // The live reader got the stream at its rate all along (about 60 kB/s).
  EXPECT_GT(received.size(), 100000);
  QFile log(LogFilePath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("Inf - Network client dropped: more than 5 s behind the live stream."));
}

TEST_F(LiveWriter, FiftyPlayersFromOneAddressArrivingTogetherAllGetTheStream) {
  // Real players first: they take a while to start, and land while the
  // burst of raw ones (about a millisecond for all) is being served.
  constexpr int kRealPlayers = 3;
  std::vector<std::unique_ptr<QProcess>> probes;
  for (int i = 0; i < kRealPlayers; ++i) {
    probes.push_back(std::make_unique<QProcess>());
    // The time-out is in microseconds, so 15 seconds.
    probes.back()->start("ffprobe", {"-v", "error", "-rw_timeout", "15000000", "-show_streams", "-show_format", "-of",
                                     "json", QString("http://127.0.0.1:%1/").arg(port_)});
  }
  std::vector<std::unique_ptr<RawConnection>> players;
  // Starts at the number of real players: 3 probes and 47 raw connections make exactly the limit
  // of 50.
  for (int i = kRealPlayers; i < kMaxUsers; ++i) {
    players.push_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(players.back()->Send(i % 2 ? LavfHead(port_) : SoupHead(port_))) << i;
  }
  const auto served = [&] {
    // Counting also drains: every connection is pumped on each call, whether or not it has its
    // stream yet.
    return std::count_if(players.begin(), players.end(), [](const auto& p) {
      p->Pump();
      return HasStream(p->Received(), 4);
    });
  };
  EXPECT_TRUE(WaitFor([&] { return served() == static_cast<long>(players.size()); }, std::chrono::seconds(20)))
      << served() << " of " << players.size();
  // The raw players keep reading meanwhile, so none falls behind.
  ASSERT_TRUE(WaitFor(
      [&] {
        // Called only for its pumping; the count does not matter here.
        served();
        return std::all_of(probes.begin(), probes.end(),
                           [](const auto& p) { return p->state() == QProcess::NotRunning; });
      },
      std::chrono::seconds(60)));
  for (auto& p : probes) {
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().constData();
    ExpectStream(QJsonDocument::fromJson(p->readAllStandardOutput()).object());
  }
  // Pump returns false for a closed connection, so this shows that no player was dropped along the
  // way.
  EXPECT_TRUE(std::all_of(players.begin(), players.end(), [](const auto& p) { return p->Pump(); }));
}

TEST_F(LiveWriter, SilentSocketsFromOneAddressNeverKeepAPlayerOut) {
  std::vector<std::unique_ptr<RawConnection>> silent;
  // Twice the user limit, so if silent connections took players' places, none would be left.
  for (int i = 0; i < 100; ++i) {
    silent.push_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(silent.back()->Open()) << i;
  }
  // One more that sent half a request line is no player either.
  silent.push_back(std::make_unique<RawConnection>(port_));
  ASSERT_TRUE(silent.back()->Send("GET / HT"));
  // Then players arriving together.
  std::vector<std::unique_ptr<RawConnection>> players;
  for (int i = 0; i < 10; ++i) {
    players.push_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(players.back()->Send(i % 2 ? LavfHead(port_) : SoupHead(port_))) << i;
  }
  const auto playing = [&] {
    // While this holds, every player has been drained, so it doubles as the pump in the waits
    // below.
    return std::all_of(players.begin(), players.end(), [](const auto& p) { return p->Pump(); });
  };
  ASSERT_TRUE(WaitFor(
      [&] {
        return std::all_of(players.begin(), players.end(), [](const auto& p) {
          p->Pump();
          return HasStream(p->Received(), 2);
        });
      },
      std::chrono::seconds(10)));
  // Some silent ones gave way before their own deadline ended them all.
  const auto stillOpen = std::count_if(silent.begin(), silent.end(), [](const auto& s) { return s->Pump(); });
  EXPECT_GT(stillOpen, 0);
  EXPECT_LT(stillOpen, static_cast<long>(silent.size()));
  // A real player gets in too.
  ExpectStream(Probe(QString("http://127.0.0.1:%1/").arg(port_)));
  // Every silent one is gone within the request-line deadline.
  EXPECT_TRUE(WaitFor(
      [&] {
        // The wait can take seconds, and the players must keep reading meanwhile or they would
        // fall behind the stream.
        playing();
        return std::none_of(silent.begin(), silent.end(), [](const auto& s) { return s->Pump(); });
      },
      std::chrono::seconds(4)));
  EXPECT_TRUE(WaitFor([&] { return playing() && Count() == 10; }, std::chrono::seconds(2)));
}

TEST_F(LiveWriter, ThousandsOfConnectDisconnectCyclesLeaveItServing) {
  for (int i = 0; i < 2000; ++i) {
    QTcpSocket s;
    s.connectToHost("127.0.0.1", port_);
    ASSERT_TRUE(s.waitForConnected(5000));
    // Odd cycles leave with a request under way, even ones without having sent a byte, so both
    // ways of vanishing are covered.
    if (i % 2) s.write("GET / HTTP/1.0\r\n\r\n");
    s.waitForBytesWritten(1000);
    s.abort();
  }
  EXPECT_TRUE(WaitFor([&] { return Count() == 0; }, std::chrono::seconds(2)));
  auto s = Connect("GET / HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(ReadAtLeast(*s, 4096).startsWith("HTTP/1.0 200 OK"));
}

TEST(WriterNetwork, BusyPortFailsTheJoinAndAFreedPortBindsAgainAtOnce) {
  QTcpServer holder;
  // Port 0 lets the system choose a free port, which the holder then keeps busy.
  ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
  {
    WriterHarness h;
    h.Writer().SetPort(holder.serverPort());
    h.Writer().SetMaxUsers(5);
    const MediaResult r = wm::WriterBin::Join(h.Writer(), h.Graph());
    // The clash shows at Join, not later at Play, and the writer must not be left in the graph
    // after it.
    EXPECT_EQ(r, hr::NS_E_PORT_IN_USE_HTTP);
    EXPECT_TRUE(ErrorText(r).contains("in use"));
    EXPECT_FALSE(h.Writer().InGraph());
  }
  const int port = FreePort();
  // Every round binds the same port, so rounds two and three pass only if the round before
  // released it.
  for (int round = 0; round < 3; ++round) {
    WriterHarness h;
    h.Writer().SetPort(port);
    h.Writer().SetMaxUsers(5);
    ASSERT_EQ(wm::WriterBin::Join(h.Writer(), h.Graph()), hr::S_OK) << round;
    h.Writer().RemoveSink(0);
    h.AddSources({.live = true});
    ASSERT_TRUE(h.Play());
    QTcpSocket s;
    s.connectToHost("127.0.0.1", port);
    ASSERT_TRUE(s.waitForConnected(5000));
    s.write("GET / HTTP/1.0\r\n\r\n");
    // Waits for the answer so that a client is really being served when the graph stops.
    ASSERT_TRUE(s.waitForReadyRead(10000));
    // Leaving with a client still connected frees the port at once.
    h.Stop();
  }
}

TEST(WriterNetwork, PortOrLimitZeroGivesNoNetworkSink) {
  // Either zero is enough to leave the network out: port 0 with 5 users, then a usable port with 0
  // users. Join succeeds in both cases.
  for (auto [port, users] : {std::pair{0, 5}, std::pair{FreePort(), 0}}) {
    WriterHarness h;
    h.Writer().SetPort(port);
    h.Writer().SetMaxUsers(users);
    ASSERT_EQ(wm::WriterBin::Join(h.Writer(), h.Graph()), hr::S_OK);
    EXPECT_FALSE(h.Writer().HasNetworkSink());
    // Starting at -1 shows that the failing call still writes 0.
    int n = -1;
    EXPECT_NE(h.Writer().GetClientCount(n), hr::S_OK);
    EXPECT_EQ(n, 0);
  }
}

}  // namespace
}  // namespace vantora::test
