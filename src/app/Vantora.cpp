// Program entry: one running copy per user, the main window, the event loop.

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QTextStream>

#include "app/SingleInstance.h"
#include "app/VantoraMain.h"
#include "app/WidgetPrompts.h"
#include "config/RegistryConfigStore.h"
#include "platform/MediaPlatform.h"
#include "platform/graph/DeviceList.h"

namespace {

bool IsSilentStart(int argc, char** argv) {
  return argc > 1 && QString::fromLocal8Bit(argv[1]).compare(QStringLiteral("/SILENT"), Qt::CaseInsensitive) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Prints the devices the program finds and ends: no window, no other copy is asked.
  if (argc > 1 && qstrcmp(argv[1], "--list-devices") == 0) {
    QCoreApplication listing(argc, argv);
    QTextStream out(stdout);
    vantora::PrintDeviceList(out, vantora::VirtualDevicesEnabled());
    return 0;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Keldor Vantora"));
  QApplication::setApplicationDisplayName(QStringLiteral("Keldor Vantora"));

  vantora::SingleInstance instance(vantora::SingleInstance::DefaultPath());
  if (!instance.TryBecomePrimary()) {
    instance.NotifyPrimary();
    return 0;
  }
  vantora::InitMediaPlatform();

  std::unique_ptr<vantora::ConfigStore> store;
  try {
    store = std::make_unique<vantora::RegistryConfigStore>();
  } catch (const vantora::ConfigStoreError& e) {
    QMessageBox::critical(nullptr, QStringLiteral("Keldor Vantora"),
                          QStringLiteral("The settings store cannot be opened:\n%1").arg(QString::fromUtf8(e.what())));
    return 1;
  }

  const bool silent = IsSilentStart(argc, argv);
  vantora::WidgetPrompts prompts;
  vantora::MainWindowServices services;
  services.prompts = &prompts;
  services.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  vantora::TVantora_Main mainWindow(std::move(store), services, silent);
  prompts.SetParent(&mainWindow);
  QObject::connect(&instance, &vantora::SingleInstance::activationRequested, &mainWindow,
                   &vantora::TVantora_Main::BringToFront);
  // Until the notification-area icon exists, a silent start would leave no
  // way to reach the window, so it is shown either way.
  mainWindow.show();
  return app.exec();
}
