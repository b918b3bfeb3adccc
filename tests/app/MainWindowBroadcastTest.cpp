/*
 * Runs a media-file source in the real main window and follows two raw socket clients through the
 * status line, the connections window and the stream address. It makes a clip, stores the settings
 * and starts the broadcast, then goes from two clients to one and on to none. The environment
 * variable and program folder are set before the store and window are made. Both sockets are read
 * inside the polling loops, which lets the stream keep flowing while the window catches up.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/ConnectionsWindow.h"
#include "app/ConsolePrompts.h"
#include "app/ProgramServices.h"
#include "app/VantoraMain.h"
#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "platform/StreamAddress.h"
#include "source/MediaSourceFrame.h"
#include "source/TVantora_video.h"
#include "support/WaitFor.h"

namespace vantora {
namespace {

// The top-level row is the source and its children are the connections. It is null while the list
// is empty, so the polling loops test it first.
QTreeWidgetItem* SourceRow(const ConnectionsWindow& w) { return w.List()->topLevelItem(0); }

// The program's real frames: one media-file source broadcasting to a plain
// HTTP viewer and a Windows Media player.
TEST(MainWindowBroadcast, StatusLineConnectionsWindowAndStreamAddressFollowThePlayers) {
  QTemporaryDir dir;
  qputenv("VANTORA_CONFIG_DIR", dir.filePath(QStringLiteral("config")).toLocal8Bit());
  SetProgramFolder(dir.path());
  const QString clip = dir.filePath(QStringLiteral("clip.avi"));
  QProcess make;
  // Both tracks last about 20 s: 500 pictures at 25 a second, and 940 buffers of 1024 samples at
  // 48000 a second, about 20.05 s.
  make.start(QStringLiteral("gst-launch-1.0"),
             QStringLiteral("-q videotestsrc num-buffers=500 ! video/x-raw,width=320,height=240,framerate=25/1 ! "
                            "jpegenc ! avimux name=m ! filesink location=%1 audiotestsrc num-buffers=940 "
                            "samplesperbuffer=1024 ! audio/x-raw,rate=48000,channels=2 ! m.")
                 .arg(clip)
                 .split(QLatin1Char(' ')));
  ASSERT_TRUE(make.waitForFinished(60000));
  quint16 port = 0;
  {
    // Port 0 lets the system pick a free port. The block closes the probe again, because the
    // broadcast could not listen on the port while the probe holds it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    port = probe.serverPort();
  }

  ConsolePrompts prompts;
  auto store = std::make_unique<RegistryConfigStore>();
  // The settings have to be in the store before it moves into the window below.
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

  auto* video = static_cast<TVantora_video*>(frame);
  // The address offered to the user names this machine as others reach it, while the sockets below
  // connect over loopback to the same port.
  const QString address = QStringLiteral("http://%1:%2/").arg(ThisMachineAddress()).arg(port);
  EXPECT_EQ(frame->toolTip(), address);
  ASSERT_TRUE(video->CopyStreamAddressItem()->isEnabled());
  video->CopyStreamAddressItem()->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), address);

  QTcpSocket viewer, player;
  viewer.connectToHost(QHostAddress::LocalHost, port);
  player.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(viewer.waitForConnected(5000));
  ASSERT_TRUE(player.waitForConnected(5000));
  // Both clients speak plain HTTP and differ in their headers: the NSPlayer one is listed as MMS
  // further down, the other as HTTP.
  viewer.write("GET / HTTP/1.0\r\nUser-Agent: Lavf/59.27.100\r\n\r\n");
  player.write("GET / HTTP/1.0\r\nUser-Agent: NSPlayer/12.0.19041\r\nPragma: xPlayStrm=1\r\n\r\n");
  // The stream data is read and thrown away. The tick is inside the loop because the panel changes
  // only when the timer handler runs.
  ASSERT_TRUE(test::WaitFor([&] {
    viewer.readAll();
    player.readAll();
    window.Timer1Timer();
    return window.StatusPanelText(1) == QLatin1String("Number of Connections: 2");
  }));
  EXPECT_EQ(window.StatusPanelText(2), " Broadcasting from 1 media source");

  // A click on the connection count opens the list; it refreshes by itself.
  QLabel* count = window.statusBar()->findChildren<QLabel*>().at(1);
  // A release without a press before it is enough to open the list. The global position is
  // computed from the label, so both positions name the same point.
  QMouseEvent click(QEvent::MouseButtonRelease, QPointF(4, 4), count->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(count, &click);
  ConnectionsWindow* connections = window.Connections();
  ASSERT_TRUE(connections && connections->isVisible());
  QStringList rows;
  ASSERT_TRUE(test::WaitFor([&] {
    viewer.readAll();
    player.readAll();
    // Each poll starts afresh and fetches the source row again, because the list refreshes between
    // polls and an earlier row pointer may no longer hold.
    rows.clear();
    QTreeWidgetItem* source = SourceRow(*connections);
    for (int i = 0; source && i < source->childCount(); ++i)
      rows << source->child(i)->text(1) + u' ' + source->child(i)->text(2);
    // Sorting makes the comparison independent of the order in which the two clients were
    // accepted.
    rows.sort();
    return rows.size() == 2;
  }));
  EXPECT_EQ(rows, QStringList({"HTTP Lavf/59.27.100", "MMS NSPlayer/12.0.19041"}));
  EXPECT_EQ(SourceRow(*connections)->text(0), "Media Source 1 (2 connected)");
  EXPECT_TRUE(SourceRow(*connections)->child(0)->text(0).startsWith(QLatin1String("127.0.0.1:")));

  // Drops the connection at once, without a closing exchange. The list has to notice this by
  // itself, as the loop below makes no tick.
  viewer.abort();
  ASSERT_TRUE(test::WaitFor([&] {
    player.readAll();
    QTreeWidgetItem* source = SourceRow(*connections);
    return source && source->childCount() == 1;
  }));
  EXPECT_EQ(SourceRow(*connections)->child(0)->text(2), "NSPlayer/12.0.19041");

  // The tick after it is needed for the status line; the tool tip and the copy item are checked as
  // the stop left them.
  window.Stopallmediasources1Click();
  window.Timer1Timer();
  EXPECT_EQ(window.StatusPanelText(2), " Broadcasting from 0 media sources");
  EXPECT_TRUE(frame->toolTip().isEmpty());
  EXPECT_FALSE(video->CopyStreamAddressItem()->isEnabled());
  // Ends the session while the window still exists, then turns the log off before the temporary
  // directory is removed at the end of the test.
  window.EndSession(false);
  SetLogEnabled(false);
  SetProgramFolder(QString());
}

}  // namespace
}  // namespace vantora
