/*
 * Starts the real program without a window and judges it from outside, by its output, its exit
 * code and what a client reads from its port. The first test builds its own process to check the
 * program's folder and mapped libraries; the later ones use HeadlessCopy with a session file from
 * WriteSession. Tests wait for the broadcasting line before they connect or change anything,
 * because the ports answer only once the source runs. Exit code 1 stands for a run that was
 * refused or lost its last source, and 0 for a requested stop.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include "HeadlessCopy.h"
#include "app/HeadlessRun.h"
#include "config/Keys.h"
#include "config/XmlFileConfigStore.h"
#include "support/FreePort.h"
#include "support/MediaClips.h"
#include "support/WaitFor.h"

namespace vantora {
namespace {

using test::HeadlessCopy;
using test::WriteSession;

// The real program without a window, run from a folder of its own with the
// demo clip the build made, where no display exists. It runs the program
// beside it that maps no widget library.
TEST(HeadlessRun, DemoSessionServesAPlayerAndStopsOnSigterm) {
  QTemporaryDir dir;
  const QString exe = dir.filePath(QStringLiteral("vantora"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VANTORA_EXE), exe));
  // The program started here hands over to vantora-headless in its own folder, so both have to be
  // copied.
  ASSERT_TRUE(QFile::copy(QStringLiteral(VANTORA_HEADLESS_EXE), dir.filePath(QStringLiteral("vantora-headless"))));
  // No session is named on the command line below, so the clip has to lie where the program looks
  // for its demo, in the folder demo beside it.
  QDir().mkpath(dir.filePath(QStringLiteral("demo")));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VANTORA_DEMO_CLIP), dir.filePath(QStringLiteral("demo/demo.mkv"))));
  const QString runtime = dir.filePath(QStringLiteral("run"));
  QDir().mkpath(runtime);
  // The XDG rules want the runtime folder to be open to its owner alone.
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  env.insert(QStringLiteral("VANTORA_CONFIG_DIR"), dir.filePath(QStringLiteral("config")));
  // No display and no platform plugin: the run needs neither.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
  program.setProcessEnvironment(env);
  program.start(exe, {QStringLiteral("--headless")});
  QByteArray out;
  ASSERT_TRUE(test::WaitFor([&] {
    // Each read empties the pipe, so the pieces are added up; the line looked for may arrive in
    // two of them.
    out += program.readAllStandardOutput();
    // An early end also stops the wait, so a failed start need not use up the 30 seconds. The
    // state check below tells the two apart.
    return out.contains("is broadcasting: http://127.0.0.1:8080/") || program.state() == QProcess::NotRunning;
  }, std::chrono::seconds(30))) << out.constData();
  ASSERT_EQ(program.state(), QProcess::Running) << out.constData() << program.readAllStandardError().constData();
  // Linux lists here the files mapped into that one process. A helper running as a child would not
  // show up, so finding vantora-headless means that the started process itself became it.
  QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QByteArray mapped = maps.readAll();
  EXPECT_FALSE(mapped.contains("libQt6Widgets")) << "the run maps no widget library";
  EXPECT_TRUE(mapped.contains("/vantora-headless")) << mapped.constData();

  QProcess probe;
  probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                          QStringLiteral("stream=codec_name,width,height:format_tags=Title"),
                                          QStringLiteral("-of"), QStringLiteral("compact"),
                                          QStringLiteral("http://127.0.0.1:8080/")});
  ASSERT_TRUE(probe.waitForFinished(30000));
  const QByteArray probed = probe.readAllStandardOutput();
  EXPECT_TRUE(probed.contains("codec_name=wmv2|width=320|height=240")) << probed.constData();
  EXPECT_TRUE(probed.contains("tag:Title=Keldor Vantora demo")) << probed.constData();

  QElapsedTimer stopping;
  stopping.start();
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(10000));
  // The time is printed for information; the only limit is the 10 seconds above.
  std::printf("closing took %lld ms\n", static_cast<long long>(stopping.elapsed()));
  // A process that SIGTERM simply killed would be reported as CrashExit. A normal exit shows that
  // the program handled the signal and closed in order.
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  out += program.readAllStandardOutput();
  EXPECT_TRUE(out.contains(": --- Keldor Vantora is closing now ---")) << out.constData();
}

// Returns the first bytes a server sends for a plain request, or nothing when it cannot be
// reached. It does not wait for the end of the answer, since a live stream goes on for as long as
// the broadcast does.
QByteArray Get(int port) {
  QTcpSocket s;
  s.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
  if (!s.waitForConnected(5000)) return {};
  s.write("GET / HTTP/1.0\r\n\r\n");
  s.waitForReadyRead(10000);
  return s.readAll();
}

TEST(HeadlessRun, TwoStoresServeSideBySideAndASecondCopyOnOneStoreIsRefused) {
  QTemporaryDir dir;
  const int ports[] = {test::FreePort(), test::FreePort()};
  const QString stores[] = {dir.filePath(QStringLiteral("storeA")), dir.filePath(QStringLiteral("storeB"))};
  // Both copies share the runtime folder under dir, so only their stores and ports keep them
  // apart.
  HeadlessCopy a(dir, stores[0], WriteSession(dir, QStringLiteral("a"), ports[0], 5));
  HeadlessCopy b(dir, stores[1], WriteSession(dir, QStringLiteral("b"), ports[1], 5));
  ASSERT_TRUE(a.WaitForOutput("is broadcasting: http://127.0.0.1:" + QByteArray::number(ports[0]))) << a.Output().constData();
  ASSERT_TRUE(b.WaitForOutput("is broadcasting: http://127.0.0.1:" + QByteArray::number(ports[1]))) << b.Output().constData();
  for (int port : ports) EXPECT_TRUE(Get(port).startsWith("HTTP/1.0 200 OK")) << port;
  EXPECT_TRUE(a.Output().contains("mmsh://"));

  // The same store written with a trailing slash must still count as the same one. Session and
  // port are new, so the store is all that can clash.
  HeadlessCopy again(dir, stores[0] + QStringLiteral("/"), WriteSession(dir, QStringLiteral("c"), test::FreePort(), 5));
  ASSERT_TRUE(again.Process().waitForFinished(15000));
  EXPECT_EQ(again.Process().exitCode(), 1);
  EXPECT_TRUE(again.Output().contains("already running with the settings store " + stores[0].toLocal8Bit()))
      << again.Output().constData();
}

TEST(HeadlessRun, ClientLimitIsClampedAndClientCountIsLogged) {
  QTemporaryDir dir;
  const int port = test::FreePort();
  // 300 lies above the highest limit of 50, so the program has to lower it, say so and still
  // broadcast.
  HeadlessCopy copy(dir, dir.filePath(QStringLiteral("store")), WriteSession(dir, QStringLiteral("s"), port, 300));
  ASSERT_TRUE(copy.WaitForOutput("is broadcasting: http://127.0.0.1:")) << copy.Output().constData();
  EXPECT_TRUE(copy.Output().contains("Err - Media Source 1: the stored client limit 300 is outside 0..50; 50 is used."))
      << copy.Output().constData();
  QTcpSocket player;
  player.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
  ASSERT_TRUE(player.waitForConnected(5000));
  player.write("GET / HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(copy.WaitForOutput("Inf - Media Source 1: 1 client connected.", std::chrono::seconds(10)))
      << copy.Output().constData();
  // Drops the connection at once, as a player that vanishes would; the server has to notice and
  // count down from 1 to 0.
  player.abort();
  EXPECT_TRUE(copy.WaitForOutput("Inf - Media Source 1: 0 clients connected.", std::chrono::seconds(10)));
}

// Zero is inside the allowed range 0..50 and is not corrected: it means a broadcast without a
// network port, so no address may be printed.
TEST(HeadlessRun, LimitZeroPrintsNoNetworkOutput) {
  QTemporaryDir dir;
  HeadlessCopy copy(dir, dir.filePath(QStringLiteral("store")), WriteSession(dir, QStringLiteral("s"), 8080, 0));
  EXPECT_TRUE(copy.WaitForOutput("Media Source 1 is broadcasting: no network output")) << copy.Output().constData();
  EXPECT_FALSE(copy.Output().contains("http://"));
}

TEST(HeadlessRun, AFileRemovedMidBroadcastEndsTheRunWithAFailureCode) {
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath(QStringLiteral("clips")));
  const QString clip = test::MakeVideoFile(dir.filePath(QStringLiteral("clips")), 2);
  ASSERT_FALSE(clip.isEmpty());
  // A clip given here is used in place, not copied, so removing it below takes away the very file
  // the program plays.
  const QString session = WriteSession(dir, QStringLiteral("s"), test::FreePort(), 5, clip);
  HeadlessCopy copy(dir, dir.filePath(QStringLiteral("store")), session);
  ASSERT_TRUE(copy.WaitForOutput("is broadcasting: http://127.0.0.1:")) << copy.Output().constData();
  // The file goes only after the broadcast has begun. Linux keeps the contents readable for a
  // process that has the file open, so the loss shows when the clip is to start again and not at
  // once.
  ASSERT_TRUE(QFile::remove(clip));
  // The clip plays to its end, cannot start again, and the run says so.
  ASSERT_TRUE(copy.Process().waitForFinished(60000)) << copy.Output().constData();
  EXPECT_EQ(copy.Process().exitCode(), 1);
  EXPECT_TRUE(copy.Output().contains("Media Source 1 cannot broadcast: its file is gone.")) << copy.Output().constData();
  EXPECT_TRUE(copy.Output().contains("No media source can broadcast any more; exiting."));
}

TEST(HeadlessRun, AFileThatIsNoMediaIsGivenUpAtOnce) {
  QTemporaryDir dir;
  // The name looks like a video and the contents are plain text, so the program has to judge the
  // file by what is in it.
  const QString notes = dir.filePath(QStringLiteral("notes.mp4"));
  QFile text(notes);
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("These are notes, not pictures.\n");
  text.close();
  HeadlessCopy copy(dir, dir.filePath(QStringLiteral("store")),
                    WriteSession(dir, QStringLiteral("s"), test::FreePort(), 5, notes));
  // Well before the first retry would have come.
  ASSERT_TRUE(copy.Process().waitForFinished(15000)) << copy.Output().constData();
  EXPECT_EQ(copy.Process().exitCode(), 1);
  const QByteArray out = copy.Output();
  EXPECT_TRUE(out.contains("Media Source 1 cannot broadcast: the file " + notes.toLocal8Bit() +
                           " is not a media file; giving it up."))
      << out.constData();
  // The same file would fail again on every retry, so none may be announced.
  EXPECT_FALSE(out.contains("trying again")) << out.constData();
}

// Sets an environment variable for the programs started while it lives.
class ScopedEnvironment {
 public:
  // The members are set before the body runs, so the old value is read before it is replaced.
  ScopedEnvironment(const char* name, const QByteArray& value)
      : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    qputenv(name, value);
  }
  // Runs also when a failed ASSERT leaves the test early, so later tests do not inherit the value.
  ~ScopedEnvironment() {
    if (had_) qputenv(name_, old_);
    else qunsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; a string literal does.
  const char* name_;
  QByteArray old_;
  // Tells a variable that was set but empty from one that was not set, which old_ alone does not
  // make plain.
  bool had_;
};

TEST(HeadlessRun, VideoWhoseSoundCannotBeDecodedBroadcastsPicturesOnly) {
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath(QStringLiteral("clips")));
  // The clip is made before the decoders are switched off, so making it is not affected.
  const QString clip = test::MakeMp4File(dir.filePath(QStringLiteral("clips")), 30, true);
  ASSERT_FALSE(clip.isEmpty());
  const int port = test::FreePort();
  // The program finds no decoder for the clip's AAC sound.
  const ScopedEnvironment noAac("GST_PLUGIN_FEATURE_RANK",
                                "faad:NONE,avdec_aac:NONE,avdec_aac_fixed:NONE,avdec_aac_latm:NONE");
  // Must come after noAac, because HeadlessCopy takes over the environment of the test process
  // when it is constructed.
  HeadlessCopy copy(dir, dir.filePath(QStringLiteral("store")), WriteSession(dir, QStringLiteral("s"), port, 5, clip));
  ASSERT_TRUE(copy.WaitForOutput("is broadcasting: http://127.0.0.1:")) << copy.Output().constData();
  EXPECT_TRUE(copy.Output().contains("Inf - The media file's sound track cannot be decoded: broadcasting video only."))
      << copy.Output().constData();
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                          QStringLiteral("stream=codec_type,codec_name"), QStringLiteral("-of"),
                                          QStringLiteral("compact"), QStringLiteral("http://127.0.0.1:%1/").arg(port)});
  ASSERT_TRUE(probe.waitForFinished(30000));
  // ffprobe prints one line for each stream. Without trimming, the final line break would add an
  // empty entry and the count below would be 2 for a single stream.
  const QList<QByteArray> streams = probe.readAllStandardOutput().trimmed().split('\n');
  ASSERT_EQ(streams.size(), 1) << streams.join('\n').constData();
  // The prefix leaves the version of the codec open, since this test is about the missing sound.
  EXPECT_TRUE(streams.first().startsWith("stream|codec_name=wmv")) << streams.first().constData();
  EXPECT_TRUE(streams.first().contains("codec_type=video")) << streams.first().constData();
}

}  // namespace
}  // namespace vantora
