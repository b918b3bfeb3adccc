#include "app/VantoraMain.h"

#include <QDateTime>

#include "app/StartupSteps.h"
#include "common/ProgramFolder.h"

namespace vantora {

TVantora_Main::TVantora_Main(std::unique_ptr<ConfigStore> store, bool startSilent, QWidget* parent)
    : QMainWindow(parent), inifile(std::move(store)), startSilent_(startSilent) {
  setObjectName(QStringLiteral("TVantora_Main"));
  setWindowTitle(QStringLiteral("Keldor Vantora"));
  FormCreate();
}

TVantora_Main::~TVantora_Main() = default;

void TVantora_Main::FormCreate() {
  inifile->SetAutoReload(false);
  inifile->SetAutoFlush(false);
  helpFile_ = ProgramFolder() + QStringLiteral("help/splash.html");
  const StartupOutcome outcome = RunStartupSteps(*inifile, QDateTime::currentDateTime(), SystemReportText);
  // Set only here: a changed setting takes effect at the next start.
  setWindowFlag(Qt::WindowStaysOnTopHint, outcome.stayOnTop);
  nextSourceNumber_ = 1;
}

void TVantora_Main::BringToFront() {
  if (isHidden()) return;
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

}  // namespace vantora
