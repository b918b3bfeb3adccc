/*
 * Runs media-file broadcasts on a source core and checks them from outside, with a stream probe,
 * ffmpeg and plain sockets as players, next to the core's state, caption, log and error prompts.
 * The fixture stores port, client limit, title and save folder before a test begins. Tests then
 * change stored settings where they need to, create the core on a generated clip and start the
 * broadcast, in that order. Tests that create a core for each case share one port, store and
 * folder between the cases, so they reset the core at the end of a pass.
 */
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include "CoreFixture.h"
#include "config/Keys.h"
#include "platform/graph/Graph.h"
#include "platform/wm/ASFWriter.h"
#include "support/FreePort.h"
#include "support/StreamProbe.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

// A plain HTTP client that keeps reading the stream.
class Listener {
 public:
  // Nothing here blocks: the request goes out once the connection is up, and the bytes gather as
  // the event loop delivers readyRead. A test therefore has to wait on Received() or Closed()
  // instead of reading them straight away.
  explicit Listener(quint16 port) {
    socket_.connectToHost(QHostAddress::LocalHost, port);
    QObject::connect(&socket_, &QTcpSocket::connected, [this] {
      socket_.write("GET / HTTP/1.0\r\nHost: 127.0.0.1\r\nUser-Agent: vantora-test\r\n\r\n");
    });
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { received_ += socket_.readAll(); });
  }
  const QByteArray& Received() const { return received_; }
  // A refused connection ends in the same state as a closed one, so this shows that the server
  // hung up only for a listener already known to be connected.
  bool Closed() const { return socket_.state() == QAbstractSocket::UnconnectedState; }

 private:
  QTcpSocket socket_;
  // Holds the whole reply from the status line on and is not trimmed, so a growing size means the
  // stream is still flowing.
  QByteArray received_;
};

// The frames a player decodes of the first `frames` pictures of the stream;
// -1 when the player failed or reported errors.
int DecodedFrames(const QString& url, int frames) {
  QProcess ffmpeg;
  // With "-v error" ffmpeg's stderr stays empty unless something went wrong. framecrc prints one
  // line per packet of each stream it is given, so the count equals the pictures only for a stream
  // without sound, as in the test that calls this.
  ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), url,
                                          QStringLiteral("-frames:v"), QString::number(frames), QStringLiteral("-f"),
                                          QStringLiteral("framecrc"), QStringLiteral("-")});
  // Also false when ffmpeg could not be started, which gives -1 as well. After a timeout the
  // process is killed and waited for, so that it has ended before the QProcess is destroyed.
  if (!ffmpeg.waitForFinished(30000)) {
    ffmpeg.kill();
    ffmpeg.waitForFinished();
    return -1;
  }
  // ffmpeg can report a decoding error and still exit with 0, so any text on stderr counts as a
  // failure too.
  if (ffmpeg.exitCode() != 0 || !ffmpeg.readAllStandardError().isEmpty()) return -1;
  int decoded = 0;
  // Lines with '#' are framecrc's header, and the split leaves an empty piece after the last
  // newline. Ten pictures thus give ten counted lines, whatever the length of the header.
  for (const QByteArray& line : ffmpeg.readAllStandardOutput().split('\n'))
    if (!line.isEmpty() && !line.startsWith('#')) ++decoded;
  return decoded;
}

class CoreBroadcastTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The port is chosen and stored here but not listened on, which lets a test occupy it before
    // the start.
    port_ = static_cast<quint16>(FreePort());
    store_->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), port_);
    // The client limit test depends on this 2: two listeners fill the broadcast and the third is
    // turned away.
    store_->WriteInteger(keys::BroadcastKey(1, keys::MaxClients), 2);
    store_->WriteString(keys::BroadcastKey(1, keys::Title), QStringLiteral("Vantora test broadcast"));
    // The folder alone saves nothing in these tests; those that want a file also set SaveBrodcast.
    store_->WriteString(keys::BroadcastKey(1, keys::BroadcastFolder), dir_.filePath(QStringLiteral("saved")));
  }
  QString Url(const char* scheme) const { return QStringLiteral("%1://127.0.0.1:%2/").arg(QLatin1String(scheme)).arg(port_); }

  quint16 port_ = 0;
};

// Takes one core through the whole cycle of start, full house, pause, resume and stop. The same
// two listeners stay connected from the limit check to the stop, so they also show that pausing
// does not drop a client.
TEST_F(CoreBroadcastTest, BroadcastsTheFileToRealClients) {
  SourceCore& core = CreateCore(MakeVideoFile(dir_.path(), 30));
  core.StartBroadcast();
  ASSERT_EQ(core.State(), bsOn) << log_.Lines().join('\n').toStdString();
  EXPECT_EQ(core.Caption(), "Media Source 1 - Broadcast ON");
  EXPECT_TRUE(core.IsBroadcasting());
  EXPECT_TRUE(core.BroadcastingMode());

  // Both schemes use the same port and have to deliver the same content.
  for (const char* scheme : {"http", "mmsh"}) {
    SCOPED_TRACE(scheme);
    const QJsonObject probe = Probe(Url(scheme));
    const QJsonObject video = StreamOfType(probe, QStringLiteral("video"));
    const QJsonObject audio = StreamOfType(probe, QStringLiteral("audio"));
    // Comparing the first three letters accepts any version of the codec: "wmv2" and "wmv3" both
    // shorten to "wmv". The sound check does the same with "wmav".
    EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString().left(3), "wmv") << QJsonDocument(probe).toJson().constData();
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), 320);
    EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), 240);
    EXPECT_EQ(audio.value(QStringLiteral("codec_name")).toString().left(4), "wmav");
    // The title stored in SetUp has to travel inside the stream and come back as a tag of the
    // container.
    EXPECT_EQ(probe.value(QStringLiteral("format")).toObject().value(QStringLiteral("tags")).toObject()
                  .value(QStringLiteral("Title")).toString(),
              "Vantora test broadcast")
        << QJsonDocument(probe).toJson().constData();
  }

  Listener first(port_), second(port_);
  // Both places have to be taken before the third listener connects, or it could win one of them
  // and the refusal would go to another listener.
  ASSERT_TRUE(WaitFor([&] { return core.ConnectionCount() == 2; }));
  Listener third(port_);
  ASSERT_TRUE(WaitFor([&] { return third.Received().startsWith("HTTP/1.") && third.Received().contains(" 503 "); }))
      << third.Received().left(200).constData();
  EXPECT_EQ(core.ConnectionCount(), 2);

  // Kept only to compare addresses after the resume; the record goes on owning the writer.
  TASFWriter* writer = core.FileSource()->Record().AsfWriter.get();
  core.PauseBroadcast();
  EXPECT_EQ(core.Caption(), "Media Source 1 - Broadcast PAUSED");
  EXPECT_TRUE(core.BroadcastingMode()) << "a paused broadcast is resumed or stopped from there";
  EXPECT_EQ(core.State(), bsPaused);
  core.StartBroadcast();
  EXPECT_EQ(core.State(), bsOn);
  EXPECT_EQ(core.FileSource()->Record().AsfWriter.get(), writer) << "resuming keeps the writer";
  // The first listener connected before the pause, so more than 4096 further bytes show that its
  // own connection carries data again, not merely that the state went back to bsOn.
  const qsizetype before = first.Received().size();
  ASSERT_TRUE(WaitFor([&] { return first.Received().size() > before + 4096; }));

  core.StopBroadcast();
  EXPECT_EQ(core.Caption(), "Media Source 1 - Playing");
  EXPECT_EQ(core.State(), bsStopped);
  // The sockets learn of the close through the event loop, hence a wait and not a direct check.
  EXPECT_TRUE(WaitFor([&] { return first.Closed() && second.Closed(); }));
  QTcpSocket late;
  late.connectToHost(QHostAddress::LocalHost, port_);
  EXPECT_FALSE(late.waitForConnected(2000)) << "the port is closed once the broadcast stops";
}

// Saves one broadcast for each of the two file name modes, then checks the path and that the
// finished file has a usable duration.
TEST_F(CoreBroadcastTest, SavedBroadcastPlaysToItsEnd) {
  store_->WriteBoolean(keys::BroadcastKey(1, keys::SaveBrodcast), true);
  const QString clip = MakeVideoFile(dir_.path(), 30);
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    store_->WriteInteger(keys::SourceKey(1) + keys::FilenameMode, mode);
    SourceCore& core = CreateCore(clip);
    core.StartBroadcast();
    ASSERT_EQ(core.State(), bsOn);
    const QString file = core.FileSource()->Record().AsfWriter->FileName();
    // A new QFileInfo is made for each poll because one object caches the size it has read. The
    // 100 KiB make sure that there is something to measure before the stop.
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(file).size() > 100 * 1024; }, std::chrono::seconds(20)));
    core.StopBroadcast();
    // The patterns are anchored at the end only, so the temporary folder in front may have any
    // name. Mode 0 puts the source number and a time stamp in the file name; mode 1 adds a
    // subfolder named by digits in groups of 4, 2 and 2.
    const QRegularExpression name(mode == 0 ? QStringLiteral("/saved/MediaSource1_\\d{8}_\\d{6}\\.wmv$")
                                            : QStringLiteral("/saved/\\d{4}-\\d\\d-\\d\\d/timeshift_\\d\\d_\\d\\d_\\d\\d\\.wmv$"));
    EXPECT_TRUE(name.match(file).hasMatch()) << file.toStdString();
    const QJsonObject probe = Probe(file);
    const double duration = probe.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    EXPECT_GT(duration, 1.0) << QJsonDocument(probe).toJson().constData();
    ResetCore();
  }
  // Checked after both passes: neither may leave this temporary file behind.
  EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("saved/vtr_temp.asf"))));
}

// Each pass has exactly one reason for a dark preview. With true the setting disables it for a
// source that is shown; with false the setting allows it but the source is not shown.
TEST_F(CoreBroadcastTest, DisabledOrUnseenPreviewGoesDarkWhileBroadcasting) {
  const QString clip = MakeVideoFile(dir_.path(), 30);
  // The stored setting, and a source without a frame (the headless mode).
  for (const bool stored : {true, false}) {
    SCOPED_TRACE(stored);
    store_->WriteBoolean(keys::BroadcastKey(1, keys::DisablePreview), stored);
    SourceCore& core = CreateCore(clip);
    core.SetPreviewShown(stored);
    core.StartBroadcast();
    ASSERT_EQ(core.State(), bsOn);
    EXPECT_FALSE(static_cast<bool>(core.Renderer()));
    // Without a renderer the stream still has to reach clients, so 64 KiB are awaited here.
    Listener client(port_);
    EXPECT_TRUE(WaitFor([&] { return client.Received().size() > 64 * 1024; }));
    core.StopBroadcast();
    // The flag was also passed to SetPreviewShown, so it tells whether a renderer is due back: yes
    // in the first pass, no in the second.
    EXPECT_EQ(static_cast<bool>(core.Renderer()), stored) << "stopping brings back the playback of a seen source";
    ResetCore();
  }
}

TEST_F(CoreBroadcastTest, AudioFileBroadcastsSoundOnly) {
  SourceCore& core = CreateCore(MakeAudioFile(dir_.path(), 30, 44100));
  core.StartBroadcast();
  ASSERT_EQ(core.State(), bsOn);
  // The test stores no stream type itself; the 2, sound only, has to show up in the settings the
  // broadcast runs with.
  EXPECT_EQ(core.FileSource()->Record().BroadcastSettings.StreamType, 2);
  EXPECT_FALSE(core.FileSource()->Record().VideoTee);
  const QJsonObject probe = Probe(Url("http"));
  EXPECT_TRUE(StreamOfType(probe, QStringLiteral("video")).isEmpty()) << QJsonDocument(probe).toJson().constData();
  EXPECT_EQ(StreamOfType(probe, QStringLiteral("audio")).value(QStringLiteral("codec_name")).toString().left(4), "wmav");
}

TEST_F(CoreBroadcastTest, VideoFileWithoutSoundBroadcastsPicturesOnly) {
  SourceCore& core = CreateCore(MakeMp4File(dir_.path(), 30, false));
  // Pins the starting point: with 0 stored, the 1 found after the start can only come from the
  // file lacking sound.
  ASSERT_EQ(store_->ReadInteger(keys::BroadcastKey(1, keys::StreamType), 0), 0) << "video and sound are stored";
  core.StartBroadcast();
  ASSERT_EQ(core.State(), bsOn) << log_.Lines().join('\n').toStdString();
  EXPECT_EQ(core.FileSource()->Record().BroadcastSettings.StreamType, 1);
  EXPECT_FALSE(core.FileSource()->Record().AudioTee);
  EXPECT_TRUE(log_.Contains(QStringLiteral("Inf - The media file has no sound track: broadcasting video only.")));
  // The missing track has to be noticed beforehand, not discovered by trying to render it and
  // failing.
  EXPECT_TRUE(log_.Lines().filter(QStringLiteral("Failed Rendering audio")).isEmpty());

  const QJsonObject probe = Probe(Url("http"));
  const QJsonArray streams = probe.value(QStringLiteral("streams")).toArray();
  // Exactly one stream, so no silent sound stream is announced to players. The assertion also
  // guards first() below, which needs an element.
  ASSERT_EQ(streams.size(), 1) << QJsonDocument(probe).toJson().constData();
  const QJsonObject video = streams.first().toObject();
  EXPECT_EQ(video.value(QStringLiteral("codec_type")).toString(), "video");
  EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString().left(3), "wmv");
  EXPECT_EQ(DecodedFrames(Url("http"), 10), 10);
}

TEST_F(CoreBroadcastTest, FileWithNothingToBroadcastFailsForGood) {
  // The name claims a video but the content is plain text, so the extension alone cannot decide
  // whether the file is playable.
  QFile text(dir_.filePath(QStringLiteral("notes.mp4")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("These are notes, not pictures.\n");
  text.close();
  const struct {
    QString file;
    QString reason;
  } cases[] = {
      {text.fileName(), QStringLiteral("the file %1 is not a media file").arg(text.fileName())},
      {dir_.filePath(QStringLiteral("gone.mp4")),
       QStringLiteral("the file %1 does not exist").arg(dir_.filePath(QStringLiteral("gone.mp4")))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    // The prompts outlive the core of one case, and the comparison below expects this start's
    // message alone.
    prompts_.errors.clear();
    SourceCore& core = CreateCore(c.file);
    const std::optional<BroadcastFailure> failure = core.StartBroadcast();
    ASSERT_TRUE(failure.has_value());
    // Trying again cannot repair a missing or unplayable file, unlike a busy port or an absent
    // device, where the capture tests expect true.
    EXPECT_FALSE(failure->retryCanHelp);
    EXPECT_EQ(failure->reason, c.reason);
    // A failed start leaves bsNone, while a broadcast that ran and was stopped leaves bsStopped.
    EXPECT_EQ(core.State(), bsNone);
    EXPECT_FALSE(core.IsBroadcasting());
    EXPECT_EQ(prompts_.errors,
              QStringList{QStringLiteral("The media file broadcast failed to start. Please adjust the broadcast "
                                         "settings and try again. Reason: ") +
                          c.reason + u'.'});
    EXPECT_TRUE(log_.Contains(QStringLiteral("Err - Failed broadcast start; Error: ") + c.reason + u'.'));
    QTcpSocket player;
    player.connectToHost(QHostAddress::LocalHost, port_);
    EXPECT_FALSE(player.waitForConnected(1000)) << "no port is opened for it";
    ResetCore();
  }
}

// A broadcast nobody can connect to says what it does instead of
// "Broadcast ON", is not counted as broadcasting, and logs that once: its
// zero clients are no fault to log at every count.
TEST_F(CoreBroadcastTest, NoNetworkOutputSaysWhatItDoesAndCountsQuietly) {
  struct Case {
    int clients;
    int port;
    bool save;
    const char* caption;
    QString line;
  };
  const QString line = QStringLiteral("Inf - Media Source 1 is broadcasting: no network output (port %1, client limit %2)");
  // Each case lacks one of the two things a network output needs: the first has a port but room
  // for 0 clients, the second room for 2 but port 0. arg() fills the lowest marker first, so the
  // second line reads "port 0, client limit 2".
  for (const Case& c : {Case{0, port_, true, "Media Source 1 - Saving only", line.arg(port_).arg(0) + ", saving only."},
                        Case{2, 0, false, "Media Source 1 - No network output",
                             line.arg(0).arg(2) + ", nothing is saved."}}) {
    SCOPED_TRACE(c.caption);
    store_->WriteInteger(keys::BroadcastKey(1, keys::MaxClients), c.clients);
    store_->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), c.port);
    store_->WriteBoolean(keys::BroadcastKey(1, keys::SaveBrodcast), c.save);
    SourceCore& core = CreateCore(MakeVideoFile(dir_.path(), 30));
    ASSERT_FALSE(core.StartBroadcast().has_value()) << log_.Lines().join('\n').toStdString();
    EXPECT_EQ(core.Caption(), c.caption);
    // The two queries part here: IsBroadcasting() is true for a running broadcast even without an
    // output, Broadcasting() also wants players to be able to receive it.
    EXPECT_TRUE(core.IsBroadcasting());
    EXPECT_FALSE(core.Broadcasting()) << "no player can receive it";
    for (int tick = 0; tick < 5; ++tick) EXPECT_EQ(core.ConnectionCount(), 0);
    EXPECT_FALSE(log_.Contains(QStringLiteral("Err - GetConnectionCount failed.")));
    // Five counts have passed by now, so a line written at each of them would show up as more than
    // one.
    EXPECT_EQ(log_.Lines().count(c.line), 1)
        << log_.Lines().join('\n').toStdString();
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port_);
    EXPECT_FALSE(probe.waitForConnected(1000));
    core.PauseBroadcast();
    EXPECT_EQ(core.ConnectionCount(), 0);
    ResetCore();
  }
}

// A network output that should be there and is gone is a fault: logged
// when it begins, not at every count.
TEST_F(CoreBroadcastTest, ALostNetworkOutputIsLoggedOnce) {
  SourceCore& core = CreateCore(MakeVideoFile(dir_.path(), 30));
  ASSERT_FALSE(core.StartBroadcast().has_value());
  // A count with the output in place and no client gives 0 without an error; the single line
  // expected below belongs to the loss.
  EXPECT_EQ(core.ConnectionCount(), 0);
  // Takes the writer out of the running graph behind the core's back, so that the next count finds
  // no output.
  core.FileSource()->Record().AsfWriter->LeaveGraph();
  for (int tick = 0; tick < 5; ++tick) EXPECT_EQ(core.ConnectionCount(), 0);
  EXPECT_EQ(log_.Lines().filter(QStringLiteral("Err - GetConnectionCount failed.")).size(), 1);
}

TEST_F(CoreBroadcastTest, UnreadableStoredFrameSizeFailsTheStartCleanly) {
  // Text where a frame size is expected: the start has to give up with one prompt and leave the
  // file playing.
  store_->WriteString(keys::BroadcastKey(1, keys::VideoFrameSizeTXT), QStringLiteral("big"));
  SourceCore& core = CreateCore(MakeVideoFile(dir_.path()));
  core.StartBroadcast();
  EXPECT_EQ(core.State(), bsNone);
  EXPECT_FALSE(core.IsBroadcasting());
  EXPECT_EQ(prompts_.errors.size(), 1);
  EXPECT_EQ(core.Caption(), "Media Source 1 - Playing");
}

TEST_F(CoreBroadcastTest, PortInUseFailsTheStartCleanly) {
  // Holds the port before the core starts, and for the whole test, so the start cannot get it.
  QTcpServer squatter;
  ASSERT_TRUE(squatter.listen(QHostAddress::Any, port_));
  SourceCore& core = CreateCore(MakeVideoFile(dir_.path()));
  core.StartBroadcast();
  EXPECT_EQ(core.State(), bsNone);
  EXPECT_FALSE(core.IsBroadcasting());
  EXPECT_EQ(prompts_.errors,
            QStringList{QStringLiteral("The media file broadcast failed to start. Please adjust the broadcast settings "
                                       "and try again. Port %1 is used by another program.")
                            .arg(port_)});
  EXPECT_TRUE(log_.Contains(QStringLiteral("Err - ConnectASFWriter Failed.")));
  EXPECT_EQ(core.Caption(), "Media Source 1 - Playing");
}

}  // namespace
}  // namespace vantora::test
