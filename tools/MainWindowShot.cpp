// Renders the main window with two media-file sources playing the demo clip
// into a PNG, without a display: for checking the look by eye.
//
//   vantora_screenshot OUTPUT.png [CLIP]

#include <QApplication>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

#include "app/ConsolePrompts.h"
#include "app/HeadlessRun.h"
#include "app/ProgramServices.h"
#include "app/VantoraMain.h"
#include "common/ProgramFolder.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "platform/MediaPlatform.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: vantora_screenshot OUTPUT.png [CLIP]\n", stderr);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  qputenv("VANTORA_CONFIG_DIR", dir.path().toLocal8Bit());
  vantora::SetProgramFolder(dir.path());
  vantora::InitMediaPlatform();
  const QString clip = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(VANTORA_DEMO_CLIP);

  vantora::ConsolePrompts prompts;
  auto store = std::make_unique<vantora::RegistryConfigStore>();
  vantora::WriteDemoSession(*store, clip);
  store->WriteInteger(vantora::keys::SourceKey(2) + vantora::keys::MediaSourceType, 1);
  store->WriteString(vantora::keys::SourceKey(2) + vantora::keys::MediaSourceFile, clip);
  store->WriteInteger(vantora::keys::MediaSourceCount, 2);
  vantora::TVantora_Main window(std::move(store), vantora::MakeProgramServices(prompts), false);
  window.show();
  window.LoadAllMediaSources();
  // Let the pictures arrive and the status line tick once.
  for (int i = 0; i < 200; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
  window.Timer1Timer();
  const bool saved = window.grab().save(QString::fromLocal8Bit(argv[1]));
  window.EndSession(false);
  return saved ? 0 : 1;
}
