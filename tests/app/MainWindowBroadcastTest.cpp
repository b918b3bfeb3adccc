#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/ConsolePrompts.h"
#include "app/ProgramServices.h"
#include "app/VantoraMain.h"
#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "source/MediaSourceFrame.h"
#include "support/WaitFor.h"

namespace vantora {
namespace {

// The program's real frames: one media-file source broadcasting to a player.
TEST(MainWindowBroadcast, StatusLineCountsTheBroadcastAndItsClient) {
  QTemporaryDir dir;
  qputenv("VANTORA_CONFIG_DIR", dir.filePath(QStringLiteral("config")).toLocal8Bit());
  SetProgramFolder(dir.path());
  const QString clip = dir.filePath(QStringLiteral("clip.avi"));
  QProcess make;
  make.start(QStringLiteral("gst-launch-1.0"),
             QStringLiteral("-q videotestsrc num-buffers=500 ! video/x-raw,width=320,height=240,framerate=25/1 ! "
                            "jpegenc ! avimux name=m ! filesink location=%1 audiotestsrc num-buffers=940 "
                            "samplesperbuffer=1024 ! audio/x-raw,rate=48000,channels=2 ! m.")
                 .arg(clip)
                 .split(QLatin1Char(' ')));
  ASSERT_TRUE(make.waitForFinished(60000));
  quint16 port = 0;
  {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    port = probe.serverPort();
  }

  ConsolePrompts prompts;
  auto store = std::make_unique<RegistryConfigStore>();
  store->WriteInteger(keys::SourceKey(1) + keys::MediaSourceType, 1);
  store->WriteString(keys::SourceKey(1) + keys::MediaSourceFile, clip);
  store->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), port);
  store->WriteInteger(keys::MediaSourceCount, 1);
  TVantora_Main window(std::move(store), MakeProgramServices(prompts), false);
  window.LoadAllMediaSources();
  MediaSourceFrame* frame = window.MediaSource(1);
  ASSERT_TRUE(frame);
  frame->StartBroadcast();
  ASSERT_TRUE(frame->IsBroadcasting());

  QTcpSocket player;
  player.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(player.waitForConnected(5000));
  player.write("GET / HTTP/1.0\r\nUser-Agent: test\r\n\r\n");
  ASSERT_TRUE(test::WaitFor([&] {
    player.readAll();
    window.Timer1Timer();
    return window.StatusPanelText(1) == QLatin1String("Number of Connections: 1");
  }));
  EXPECT_EQ(window.StatusPanelText(2), " Broadcasting from 1 media sources");

  window.Stopallmediasources1Click();
  window.Timer1Timer();
  EXPECT_EQ(window.StatusPanelText(2), " Broadcasting from 0 media sources");
  window.EndSession(false);
  SetLogEnabled(false);
  SetProgramFolder(QString());
}

}  // namespace
}  // namespace vantora
