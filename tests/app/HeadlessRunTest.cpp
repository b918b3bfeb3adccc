#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include "support/WaitFor.h"

namespace vantora {
namespace {

// The real program without a window, run from a folder of its own with the
// demo clip the build made, where no display exists.
TEST(HeadlessRun, DemoSessionServesAPlayerAndStopsOnSigterm) {
  QTemporaryDir dir;
  const QString exe = dir.filePath(QStringLiteral("vantora"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VANTORA_EXE), exe));
  QDir().mkpath(dir.filePath(QStringLiteral("demo")));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VANTORA_DEMO_CLIP), dir.filePath(QStringLiteral("demo/demo.mkv"))));
  const QString runtime = dir.filePath(QStringLiteral("run"));
  QDir().mkpath(runtime);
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
    out += program.readAllStandardOutput();
    return out.contains("is broadcasting: http://127.0.0.1:8080/") || program.state() == QProcess::NotRunning;
  }, std::chrono::seconds(30))) << out.constData();
  ASSERT_EQ(program.state(), QProcess::Running) << out.constData() << program.readAllStandardError().constData();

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
  std::printf("closing took %lld ms\n", static_cast<long long>(stopping.elapsed()));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  out += program.readAllStandardOutput();
  EXPECT_TRUE(out.contains(": --- Keldor Vantora is closing now ---")) << out.constData();
}

}  // namespace
}  // namespace vantora
