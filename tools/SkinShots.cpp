// Renders the main window with two media-file sources broadcasting to three
// players under each skin (and without one), with its "Media Source" menu
// opened beside it, the program settings dialog and the connections window
// below, into one PNG per skin: for checking by eye that every skin is
// readable. Also the program icon at 128 pixels.
//
//   vantora_skinshots OUTPUT_FOLDER [CLIP]

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <vector>

#include "app/ConnectionsWindow.h"
#include "app/ConsolePrompts.h"
#include "app/HeadlessRun.h"
#include "app/ProgramIcon.h"
#include "app/ProgramServices.h"
#include "app/SkinStore.h"
#include "app/TVantora_Settings.h"
#include "app/VantoraMain.h"
#include "common/ProgramFolder.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "platform/MediaPlatform.h"
#include "source/MediaSourceFrame.h"

namespace {

// Runs the event loop by hand, as app.exec() is never called here. Each round handles waiting
// events for up to about 10 ms, then sleeps 10 ms so that other threads can work; Settle(100)
// therefore takes at least a second.
void Settle(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
}

// Lays the window out top left with the menu to its right, and the dialog below with the
// connections to its right. With a window of 800x600, a menu of 200x300, a dialog of 500x400 and
// connections of 400x250, the sheet is 1030x1030 and the lower row starts at y = 620.
QImage Compose(const QImage& window, const QImage& menu, const QImage& dialog, const QImage& connections) {
  const int below = std::max(dialog.height(), connections.height());
  // The 30 is three gaps of 10 pixels: before, between and after two pictures. The menu stands
  // alone in its column, so its height needs only two.
  QImage sheet(std::max(window.width() + menu.width() + 30, dialog.width() + connections.width() + 30),
               std::max(window.height() + below + 30, menu.height() + 20), QImage::Format_ARGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  painter.drawImage(10, 10, window);
  painter.drawImage(window.width() + 20, 10, menu);
  painter.drawImage(10, window.height() + 20, dialog);
  painter.drawImage(dialog.width() + 20, window.height() + 20, connections);
  return sheet;
}

// Listening on port 0 makes the system pick an unused port. The probe closes on return, which
// leaves the number free for a broadcast to listen on.
int FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::Any, 0);
  return probe.serverPort();
}

// A player that keeps reading the stream.
std::unique_ptr<QTcpSocket> Player(int port, const char* request) {
  auto player = std::make_unique<QTcpSocket>();
  // Reading and dropping the data keeps the socket's buffer from growing. The signal arrives while
  // events are processed, so mostly during Settle().
  QObject::connect(player.get(), &QTcpSocket::readyRead, player.get(), [p = player.get()] { p->readAll(); });
  player->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
  player->waitForConnected(5000);
  player->write(request);
  return player;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: vantora_skinshots OUTPUT_FOLDER [CLIP]\n", stderr);
    return 2;
  }
  // Must come before QApplication, which picks its platform plugin while it is constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  qputenv("VANTORA_CONFIG_DIR", dir.path().toLocal8Bit());
  vantora::SetProgramFolder(dir.path());
  QDir().mkpath(dir.filePath(QStringLiteral("skins")));
  // QFile::copy creates no folders, so both must exist before the loop below.
  QDir().mkpath(dir.filePath(QStringLiteral("skins/arrows")));
  for (const QString& sub : {QStringLiteral("skins"), QStringLiteral("skins/arrows")}) {
    // Steps out of the skins folder because sub names it again: /src/skins gives
    // /src/skins/../skins/arrows. Subfolders are not listed by QDir::Files, hence the separate
    // pass for arrows.
    const QDir from(QStringLiteral(VANTORA_SKINS_DIR "/../") + sub);
    for (const QString& name : from.entryList(QDir::Files))
      QFile::copy(from.filePath(name), dir.filePath(sub + u'/' + name));
  }
  vantora::InitMediaPlatform();
  const QString clip = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(VANTORA_DEMO_CLIP);
  const QDir output(QString::fromLocal8Bit(argv[1]));
  QDir().mkpath(output.path());

  vantora::ConsolePrompts prompts;
  auto store = std::make_unique<vantora::RegistryConfigStore>();
  // A second store, because the first is moved into the window below and the skin loop still has
  // to write settings.
  vantora::RegistryConfigStore settings;
  vantora::WriteDemoSession(*store, clip);
  store->WriteInteger(vantora::keys::SourceKey(2) + vantora::keys::MediaSourceType, 1);
  store->WriteString(vantora::keys::SourceKey(2) + vantora::keys::MediaSourceFile, clip);
  store->WriteInteger(vantora::keys::MediaSourceCount, 2);
  const int ports[2] = {FreePort(), FreePort()};
  for (int n = 1; n <= 2; ++n) store->WriteInteger(vantora::keys::BroadcastKey(n, vantora::keys::BrodcastPort), ports[n - 1]);
  vantora::TVantora_Main window(std::move(store), vantora::MakeProgramServices(prompts), false);
  window.show();
  window.LoadAllMediaSources();
  Settle(100);
  for (int n = 1; n <= 2; ++n) window.MediaSource(n)->StartBroadcast();
  // Keeps the connections open through all the shots; destroying a socket would end its
  // connection. Source 1 gets two players, source 2 gets one.
  std::vector<std::unique_ptr<QTcpSocket>> players;
  players.push_back(Player(ports[0], "GET / HTTP/1.0\r\nUser-Agent: VLC/3.0.18 LibVLC/3.0.18\r\n\r\n"));
  players.push_back(Player(ports[0], "GET / HTTP/1.0\r\nUser-Agent: NSPlayer/12.0.19041.1\r\nPragma: xPlayStrm=1\r\n\r\n"));
  players.push_back(Player(ports[1], "GET / HTTP/1.0\r\nUser-Agent: Lavf/59.27.100\r\n\r\n"));
  Settle(200);
  window.Timer1Timer();
  window.ShowConnections();

  QMenu* menu = window.menuBar()->actions().constFirst()->menu();
  bool allSaved = true;
  // Number 0 means no skin and skins count from 1, so the loop includes Count() and names are
  // looked up at skin - 1.
  for (int skin = 0; skin <= vantora::SkinStore::Count(); ++skin) {
    settings.WriteInteger(vantora::keys::UsedSkin, skin);
    // Showing the window again applies the stored skin.
    window.hide();
    window.show();
    Settle(20);
    // popup() returns at once, where exec() would block until the menu closes.
    menu->popup(window.mapToGlobal(QPoint(0, 0)));
    Settle(5);
    const QImage menuShot = menu->grab().toImage();
    menu->hide();
    vantora::TVantora_Settings& dialog = window.ProgramSettings();
    dialog.show();
    dialog.ComboBox1->setCurrentIndex(skin);  // the live preview
    Settle(5);
    const QImage dialogShot = dialog.grab().toImage();
    dialog.hide();
    window.Connections()->Refresh();
    const QImage connectionsShot = window.Connections()->grab().toImage();
    const QString name = skin == 0 ? QStringLiteral("No Skin") : vantora::SkinStore::Names().at(skin - 1);
    // Skin 2 called "Dark Blue" would give skin-2-DarkBlue.png. The name is copied first because
    // remove() changes the string in place.
    const QString file = output.filePath(QStringLiteral("skin-%1-%2.png").arg(skin).arg(QString(name).remove(' ')));
    // save() stands left of && so that later sheets are still written after one fails, while the
    // failure sticks and makes the exit code 1.
    allSaved = Compose(window.grab().toImage(), menuShot, dialogShot, connectionsShot).save(file) && allSaved;
    std::printf("%s\n", file.toLocal8Bit().constData());
  }
  const QString iconFile = output.filePath(QStringLiteral("program-icon.png"));
  allSaved = vantora::ProgramIcon().pixmap(128).save(iconFile) && allSaved;
  std::printf("%s\n", iconFile.toLocal8Bit().constData());
  window.EndSession(false);
  return allSaved ? 0 : 1;
}
