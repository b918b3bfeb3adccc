// Program entry: one running copy per user, the main window (or a run
// without one), the event loop.

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextStream>

#include <cstdio>
#include <string_view>

#include "app/CommandLine.h"
#include "app/HeadlessProgram.h"
#include "app/ProgramIcon.h"
#include "app/ProgramServices.h"
#include "app/SingleInstance.h"
#include "app/VantoraMain.h"
#include "app/WidgetPrompts.h"
#include "app/WindowControl.h"
#include "config/ConfigLocation.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "control/ControlClient.h"
#include "platform/HeapArenas.h"
#include "platform/MediaPlatform.h"
#include "platform/graph/DeviceList.h"

namespace {

// Skips the program name, so the first real argument has index 0.
QStringList ArgumentsOf(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  return arguments;
}

// Opens a message box, so a QApplication must exist already. It has no parent because the main
// window is made only after the store opens.
void ReportStoreFailure(const vantora::ConfigStoreError& e) {
  QMessageBox::critical(nullptr, QStringLiteral("Keldor Vantora"),
                        QStringLiteral("The settings store cannot be opened:\n%1").arg(QString::fromUtf8(e.what())));
}

}  // namespace

// Chooses the mode from the narrowest to the fullest: control client, usage errors, help and
// version, device list, headless run, then the window. The earlier modes return before
// QApplication is created, so they need no display. A bad command line ends with 2, a store that
// cannot be opened for the window with 1.
int main(int argc, char** argv) {
  vantora::LimitHeapArenas();
  // The client of a running program's control interface: no window, and a
  // store that does not exist is not made.
  if (argc >= 2 && std::string_view(argv[1]) == "ctl") {
    QCoreApplication client(argc, argv);
    vantora::ControlSetting setting;
    try {
      if (QFileInfo::exists(vantora::RegistryFilePath()))
        setting = vantora::ReadControlSetting(vantora::RegistryConfigStore());
    } catch (const vantora::ConfigStoreError&) {
      // The default address, unless --control names one.
    }
    // mid(1) drops "ctl" itself: "vantora ctl status" hands over only "status".
    return vantora::RunControlClient(ArgumentsOf(argc, argv).mid(1), vantora::ConfigFolder(), setting);
  }
  const vantora::CommandLine command = vantora::CommandLine::Parse(ArgumentsOf(argc, argv));
  if (!command.error.isEmpty()) {
    std::fprintf(stderr, "vantora: %s\n\n%s", command.error.toLocal8Bit().constData(),
                 vantora::CommandLine::Usage().toLocal8Bit().constData());
    return 2;
  }
  for (const QString& ignored : command.ignored)
    std::fprintf(stderr, "vantora: ignoring unknown argument %s (see --help)\n", ignored.toLocal8Bit().constData());
  if (command.help || command.version) {
    // Help wins when both are asked for. The converted usage text is a temporary that lives until
    // this statement ends, so its pointer must not be kept for later.
    std::fputs(command.help ? vantora::CommandLine::Usage().toLocal8Bit().constData() : "Keldor Vantora 1.91\n",
               stdout);
    return 0;
  }
  // Prints the devices the program finds and ends: no window, no other copy is asked.
  if (command.listDevices) {
    QCoreApplication listing(argc, argv);
    QTextStream out(stdout);
    // Virtual devices are listed unless the setting turns them off.
    vantora::PrintDeviceList(out, vantora::RegistryConfigStore().ReadBoolean(vantora::keys::VirtualDevices, true));
    return 0;
  }
  if (command.headless) {
    // The program without widgets does the run; without it, this one does.
    vantora::ExecHeadlessProgram(argv);
    return vantora::RunHeadlessProgram(argc, argv, command);
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Keldor Vantora"));
  QApplication::setDesktopFileName(QStringLiteral("keldor-vantora"));
  QApplication::setWindowIcon(vantora::ProgramIcon());

  // The path comes from the configuration folder, which ties the one-copy rule to that folder.
  vantora::SingleInstance instance(vantora::SingleInstance::PathFor(vantora::ConfigFolder()));
  // A second copy signals the first and ends successfully, before it opens the store or starts the
  // media platform.
  if (!instance.TryBecomePrimary()) {
    instance.NotifyPrimary();
    return 0;
  }
  // Must precede the main window, whose constructor already writes the media platform's version to
  // the log.
  vantora::InitMediaPlatform();

  std::unique_ptr<vantora::ConfigStore> store;
  try {
    store = std::make_unique<vantora::RegistryConfigStore>();
  } catch (const vantora::ConfigStoreError& e) {
    ReportStoreFailure(e);
    return 1;
  }

  // Declared before the window, so it is destroyed after it; the window's services use these
  // prompts. The parent can be set only once the window exists.
  vantora::WidgetPrompts prompts;
  vantora::TVantora_Main mainWindow(std::move(store), vantora::MakeProgramServices(prompts), command.silent);
  prompts.SetParent(&mainWindow);
  QObject::connect(&instance, &vantora::SingleInstance::activationRequested, &mainWindow,
                   &vantora::TVantora_Main::BringToFront);
  // Declared after the window it refers to, so it is destroyed first.
  vantora::WindowControl control(mainWindow);
  control.Start(command.control);
  // After a silent start with a notification area nothing is shown, yet the event loop keeps
  // running, because the window's constructor turned off quitting on the last closed window.
  if (mainWindow.ShownAtStart()) mainWindow.show();
  return app.exec();
}
