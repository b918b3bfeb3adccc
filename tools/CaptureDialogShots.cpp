// Renders the capture device settings dialog over a running virtual TV card,
// one PNG per tab, for checking by eye that the tabs fit their texts.
//
//   vantora_capturedialogshots OUTPUT_FOLDER

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

#include "app/ConsolePrompts.h"
#include "capture/CaptureRecordCopy.h"
#include "capture/CaptureSource.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "dialogs/TVantora_broadcast.h"
#include "platform/MediaPlatform.h"
#include "platform/graph/VideoRenderer.h"
#include "ShotHost.h"

namespace {

// Handles events for at least 300 ms (30 rounds with a 10 ms sleep), so that layout, painting and
// timers can catch up before a picture is taken.
void Settle() {
  for (int i = 0; i < 30; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: vantora_capturedialogshots OUTPUT_FOLDER\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  QDir().mkpath(out.path());
  vantora::InitMediaPlatform();
  QTemporaryDir dir;
  // The settings live in a temporary folder and vanish with it.
  vantora::RegistryConfigStore store(dir.filePath(QStringLiteral("registry.sqlite")));
  const QString prefix = vantora::keys::SourceKey(1);
  // Both the name and the id of the card are written before the source is created and builds its
  // graph.
  store.WriteString(prefix + vantora::keys::VideoCaptureDeviceName, QStringLiteral("Vantora Virtual TV Card"));
  store.WriteString(prefix + vantora::keys::VideoCaptureDeviceID, QStringLiteral("vantora:virtual/tv-card"));
  ShotHost host(store);
  vantora::CaptureSource source(host);
  source.CreateGraphAnalog();
  vantora::ConsolePrompts prompts;
  {
    // The inner block destroys the dialog before the graph is cleared below.
    vantora::TVantora_broadcast dialog(nullptr, store, prompts);
    dialog.SourceNumber = 1;
    dialog.DialogMode = vantora::TVantora_broadcast::Mode::CaptureDeviceSettings;
    // The dialog gets a copy, so the change to HasMpegEncoder is made on the dialog's own record.
    dialog.TVCard = vantora::CopyCaptureRecord(source.Record());
    // Show the encoder group too.
    dialog.TVCard.HasMpegEncoder = true;
    dialog.show();
    Settle();
    auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("PageControl"));
    // The first two tabs are left out and the files count from 1: tab 2 becomes
    // capture-dialog-1.png. The widget is found by its object name.
    for (int page = 2; page < tabs->count(); ++page) {
      tabs->setCurrentIndex(page);
      Settle();
      const QString file = out.filePath(QStringLiteral("capture-dialog-%1.png").arg(page - 1));
      // The first picture that cannot be saved ends the run with exit code 1.
      if (!dialog.grab().save(file)) return 1;
      std::printf("%s\n", qPrintable(file));
    }
    dialog.reject();
  }
  source.ClearTVCardGraph();
  return 0;
}
