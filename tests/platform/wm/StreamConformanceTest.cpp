// The live stream as players other than our own probes see it: the header
// against the ASF rules for a broadcast, VLC, ffmpeg and GStreamer's HTTP
// source decoding over HTTP and MMSH, and clients joining at random moments.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <atomic>
#include <cstdint>
#include <random>

#include "WriterHarness.h"
#include "platform/wm/AsfParse.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

constexpr std::uint8_t kFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                              0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr std::uint8_t kContentDescription[16] = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                  0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

std::uint64_t Le(const QByteArray& b, qsizetype at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
  return v;
}

bool IsGuid(const QByteArray& b, qsizetype at, const std::uint8_t (&guid)[16]) {
  return b.mid(at, 16) == QByteArray(reinterpret_cast<const char*>(guid), 16);
}

QString Utf16At(const QByteArray& b, qsizetype at, qsizetype bytes) {
  QString s = QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData() + at), bytes / 2);
  while (s.endsWith(QChar(0))) s.chop(1);
  return s;
}

// The first payload of a data packet: its stream, key-frame bit and offset
// into its media object.
struct FirstPayload {
  int stream = -1;
  bool key = false;
  std::uint32_t offset = 0;
};

FirstPayload FirstPayloadOf(const QByteArray& p) {
  auto field = [](int code) { return code == 3 ? 4 : code; };
  qsizetype at = (static_cast<std::uint8_t>(p[0]) & 0x80) ? 1 + (p[0] & 0x0F) : 0;
  const auto lengthFlags = static_cast<std::uint8_t>(p[at]);
  const auto propertyFlags = static_cast<std::uint8_t>(p[at + 1]);
  at += 2 + field((lengthFlags >> 5) & 3) + field((lengthFlags >> 1) & 3) + field((lengthFlags >> 3) & 3) + 6;
  if (lengthFlags & 1) ++at;
  FirstPayload first;
  first.stream = p[at] & 0x7F;
  first.key = p[at] & 0x80;
  at += 1 + field((propertyFlags >> 4) & 3);
  first.offset = static_cast<std::uint32_t>(Le(p, at, field((propertyFlags >> 2) & 3)));
  return first;
}

struct Decoded {
  QString errors;
  int videoFrames = 0;
  bool finished = false;
};

// ffmpeg decodes both streams of a file; it prints nothing when they are clean.
Decoded DecodeWithFfmpeg(const QString& input, const QStringList& before = {}, const QStringList& after = {}) {
  QProcess p;
  QStringList args{"-v", "error", "-nostdin", "-progress", "pipe:1"};
  args << before << "-i" << input << after << "-map" << "0:v:0" << "-map" << "0:a:0" << "-f" << "null" << "-";
  p.start("ffmpeg", args);
  Decoded d;
  d.finished = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (!d.finished) p.kill(), p.waitForFinished();
  d.errors = QString::fromUtf8(p.readAllStandardError());
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
    if (line.startsWith("frame=")) d.videoFrames = line.mid(6).toInt();
  return d;
}

void ExpectCleanDecode(const Decoded& d, int minFrames) {
  EXPECT_TRUE(d.finished);
  EXPECT_EQ(d.errors.toStdString(), "");
  EXPECT_GE(d.videoFrames, minFrames);
}

class PlayerConformance : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = FreePort();
    TASFWriter& w = h_.Writer();
    w.SetPort(port_);
    w.SetMaxUsers(10);
    ASSERT_EQ(wm::WriterBin::Join(w, h_.Graph()), hr::S_OK);
    ASSERT_EQ(w.ConfigureFilterUsingProfile(TestProfile(320, 240, 25, 404, "96 kbps, 44 kHz, stereo CBR")), hr::S_OK);
    w.AddAttribute(0, "Title", "Live title");
    w.AddAttribute(0, "Author", "Live author");
    w.AddAttribute(0, "Description", "Live description");
    w.RemoveSink(0);
    h_.AddSources({.live = true, .pattern = "ball"});
    ASSERT_TRUE(h_.Play());
    // Players are run by a normal user, so they may write here.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther |
                                           QFileDevice::ExeOther);
  }

  QString Url(const char* scheme) const { return QString("%1://127.0.0.1:%2/").arg(scheme).arg(port_); }

  // `bytes` of the plain HTTP stream after the response head, read by a
  // client that connects now.
  QByteArray ReadStream(int bytes) {
    QTcpSocket s;
    s.connectToHost("127.0.0.1", port_);
    EXPECT_TRUE(s.waitForConnected(5000));
    s.write("GET / HTTP/1.0\r\nUser-Agent: test\r\n\r\n");
    QByteArray data;
    QElapsedTimer t;
    t.start();
    while (data.size() < bytes && t.elapsed() < 15000 && s.state() == QAbstractSocket::ConnectedState) {
      s.waitForReadyRead(500);
      data += s.readAll();
    }
    const int headEnd = data.indexOf("\r\n\r\n");
    return headEnd < 0 ? QByteArray() : data.mid(headEnd + 4);
  }

  QString Write(const QString& name, const QByteArray& bytes) {
    QFile f(dir_.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }

  WriterHarness h_;
  int port_ = 0;
  QTemporaryDir dir_;
};

TEST_F(PlayerConformance, HeaderFollowsTheRulesForALiveStream) {
  const QByteArray body = ReadStream(32 * 1024);
  ASSERT_GT(body.size(), 30);
  const std::uint64_t headerSize = Le(body, 16, 8);
  ASSERT_LT(headerSize + 50, static_cast<std::uint64_t>(body.size()));
  int objects = 0;
  bool fileProperties = false, description = false;
  for (qsizetype at = 30; at < static_cast<qsizetype>(headerSize);) {
    const auto size = static_cast<qsizetype>(Le(body, at + 16, 8));
    ASSERT_GE(size, 24);
    ++objects;
    if (IsGuid(body, at, kFileProperties)) {
      fileProperties = true;
      EXPECT_EQ(Le(body, at + 88, 4) & 1, 1u) << "broadcast flag";
      EXPECT_EQ(Le(body, at + 88, 4) & 2, 0u) << "a broadcast is not seekable";
      EXPECT_EQ(Le(body, at + 40, 8), 0u) << "file size";
      EXPECT_EQ(Le(body, at + 56, 8), 0u) << "data packets";
      EXPECT_EQ(Le(body, at + 64, 8), 0u) << "play duration";
      EXPECT_EQ(Le(body, at + 72, 8), 0u) << "send duration";
      EXPECT_EQ(Le(body, at + 92, 4), Le(body, at + 96, 4)) << "one packet size";
    }
    if (IsGuid(body, at, kContentDescription)) {
      description = true;
      qsizetype text = at + 34;
      QStringList fields;
      for (int i = 0; i < 5; ++i) {
        const auto n = static_cast<qsizetype>(Le(body, at + 24 + 2 * i, 2));
        fields << Utf16At(body, text, n);
        text += n;
      }
      EXPECT_EQ(text, at + size);
      EXPECT_EQ(fields, QStringList({"Live title", "Live author", "", "Live description", ""}));
    }
    at += size;
  }
  EXPECT_EQ(Le(body, 24, 4), static_cast<std::uint64_t>(objects)) << "header object count";
  EXPECT_TRUE(fileProperties);
  EXPECT_TRUE(description);
  EXPECT_EQ(Le(body, headerSize + 16, 8), 0u) << "data object size";
  EXPECT_EQ(Le(body, headerSize + 40, 8), 0u) << "total data packets";
}

TEST_F(PlayerConformance, ClientsJoiningAtRandomMomentsStartOnAKeyFrameAndDecodeCleanly) {
  std::mt19937 random{std::random_device{}()};
  for (int client = 0; client < 3; ++client) {
    SCOPED_TRACE(client);
    // Join somewhere inside the next second, so the join point falls
    // anywhere between two key frames.
    const auto joinIn = std::chrono::milliseconds(std::uniform_int_distribution<int>(50, 1000)(random));
    QElapsedTimer t;
    t.start();
    WaitFor([&] { return t.elapsed() >= joinIn.count(); }, joinIn + std::chrono::milliseconds(100));
    const QByteArray body = ReadStream(80 * 1024);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(body.constData());
    const auto info = wm::ParseAsfHeader(bytes, body.size());
    ASSERT_TRUE(info.has_value());
    const std::size_t packets = (body.size() - info->headerSize) / info->packetSize;
    ASSERT_GT(packets, 10u);
    const FirstPayload first = FirstPayloadOf(body.mid(static_cast<qsizetype>(info->headerSize), info->packetSize));
    EXPECT_EQ(first.stream, info->videoStream);
    EXPECT_TRUE(first.key);
    EXPECT_EQ(first.offset, 0u);
    const QString file =
        Write(QString("join%1.asf").arg(client), body.left(static_cast<qsizetype>(info->headerSize + packets * info->packetSize)));
    ExpectCleanDecode(DecodeWithFfmpeg(file), 10);
  }
}

TEST_F(PlayerConformance, FfmpegDecodesOverHttpAndMmsh) {
  for (const char* scheme : {"http", "mmsh"}) {
    SCOPED_TRACE(scheme);
    ExpectCleanDecode(DecodeWithFfmpeg(Url(scheme), {"-rw_timeout", "10000000"}, {"-t", "2"}), 25);
  }
}

TEST_F(PlayerConformance, VlcRecordsOverHttpAndMmsh) {
  const QString vlc = QStandardPaths::findExecutable("cvlc");
  ASSERT_FALSE(vlc.isEmpty()) << "VLC is missing: run scripts/bootstrap";
  for (const char* scheme : {"http", "mmsh"}) {
    SCOPED_TRACE(scheme);
    const QString file = dir_.filePath(QString("vlc-%1.asf").arg(scheme));
    QStringList command{vlc, "-q", "--intf", "dummy", "--run-time", "3", "--play-and-exit", Url(scheme),
                        QString("--sout=#std{access=file,mux=asf,dst=%1}").arg(file), "--sout-all"};
    // VLC refuses to run as root.
    if (::getuid() == 0)
      command = QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", "env",
                            "HOME=" + dir_.path()} + command;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(command.takeFirst(), command);
    ASSERT_TRUE(p.waitForFinished(30000)) << p.readAll().constData();
    const QByteArray output = p.readAll();
    ASSERT_TRUE(QFile::exists(file)) << output.constData();
    // About three seconds at 25 pictures a second, not a header and a frame.
    ExpectCleanDecode(DecodeWithFfmpeg(file), 40);
  }
}

void CountBuffer(GstElement*, GstBuffer*, GstPad*, gpointer counter) { ++*static_cast<std::atomic<int>*>(counter); }

TEST_F(PlayerConformance, GStreamerHttpSourceDecodesWithItsAsfDemuxer) {
  const QString description =
      QString("souphttpsrc location=%1 ! asfdemux name=d "
              "d. ! queue ! avdec_wmv2 ! fakesink name=v signal-handoffs=true sync=false "
              "d. ! queue ! avdec_wmav2 ! fakesink name=a signal-handoffs=true sync=false")
          .arg(Url("http"));
  GError* error = nullptr;
  gst::ElementRef pipeline = gst::ElementRef::Adopt(gst_parse_launch(description.toUtf8().constData(), &error));
  ASSERT_TRUE(pipeline) << (error ? error->message : "");
  std::atomic<int> video{0}, audio{0};
  for (auto [name, counter] : {std::pair{"v", &video}, std::pair{"a", &audio}}) {
    gst::ElementRef sink = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(pipeline.get()), name));
    g_signal_connect(sink.get(), "handoff", G_CALLBACK(CountBuffer), counter);
  }
  ASSERT_NE(gst_element_set_state(pipeline.get(), GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
  gst::BusRef bus = gst::BusRef::Adopt(gst_element_get_bus(pipeline.get()));
  QStringList problems;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 15000 && (video < 25 || audio < 25)) {
    gst::MessagePtr m(gst_bus_timed_pop_filtered(bus.get(), 100 * GST_MSECOND,
                                                 static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_WARNING |
                                                                             GST_MESSAGE_EOS)));
    if (!m) continue;
    if (GST_MESSAGE_TYPE(m.get()) == GST_MESSAGE_EOS) {
      problems << "end of stream";
      break;
    }
    GError* e = nullptr;
    gchar* debug = nullptr;
    if (GST_MESSAGE_TYPE(m.get()) == GST_MESSAGE_ERROR)
      gst_message_parse_error(m.get(), &e, &debug);
    else
      gst_message_parse_warning(m.get(), &e, &debug);
    problems << QString::fromUtf8(e->message);
    g_error_free(e);
    g_free(debug);
  }
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  EXPECT_EQ(problems.join(" | ").toStdString(), "");
  EXPECT_GE(video.load(), 25);
  EXPECT_GE(audio.load(), 25);
}

}  // namespace
}  // namespace vantora::test
