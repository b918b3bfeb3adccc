// Renders every dialog of a source beside a main window, without a skin and
// under the "Cool Skin": the broadcast settings tabs, the capture device
// settings tabs over a running virtual TV card, the property pages of its
// filters, each page of the configuration wizard, an error box and the
// connections window. One PNG per window and skin, for checking by eye that
// every window follows the skin and shows its texts whole.
//
//   vantora_dialogshots OUTPUT_FOLDER

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

#include "app/ConnectionsWindow.h"
#include "app/ConsolePrompts.h"
#include "app/SkinEngine.h"
#include "app/SkinStore.h"
#include "capture/CaptureRecordCopy.h"
#include "capture/CaptureSource.h"
#include "common/ProgramFolder.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "dialogs/FilterPropertyPage.h"
#include "dialogs/TVantora_broadcast.h"
#include "dialogs/Wizard.h"
#include "dialogs/WizardServices.h"
#include "platform/MediaPlatform.h"
#include "platform/graph/VideoRenderer.h"
#include "ShotHost.h"

namespace {

// Each round sleeps 10 ms, so the default waits at least 200 ms and Settle(5) at least 50 ms,
// while events are handled.
void Settle(int rounds = 20) {
  for (int i = 0; i < rounds; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
}

// Saves window pictures under one skin's file prefix and remembers whether one of them failed.
class Shots {
 public:
  Shots(const QDir& folder, QString skin) : folder_(folder), skin_(std::move(skin)) {}
  bool Take(QWidget& window, const QString& name) {
    Settle(5);
    const QString file = folder_.filePath(skin_ + u'-' + name + QStringLiteral(".png"));
    std::printf("%s\n", qPrintable(file));
    // The save stands before ok_ so that it still runs after an earlier failure: one bad picture
    // does not suppress the later ones, but the result stays false.
    ok_ = window.grab().save(file) && ok_;
    return ok_;
  }
  bool Ok() const { return ok_; }

 private:
  QDir folder_;
  QString skin_;
  bool ok_ = true;
};

void ShowTabs(vantora::TVantora_broadcast& dialog, Shots& shots, const QString& prefix) {
  dialog.show();
  Settle();
  auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("PageControl"));
  for (int page = 0; page < tabs->count(); ++page) {
    // Hidden tabs are skipped but still counted, so the number in a file name is the tab's index:
    // with tab 1 hidden, the files end in tab0, tab2 and so on.
    if (!tabs->isTabVisible(page)) continue;
    tabs->setCurrentIndex(page);
    shots.Take(dialog, prefix + QString::number(page));
  }
}

// Walks the wizard from its first page to its last by clicking its own buttons. Each picture
// depends on the clicks before it, so the order of the steps is fixed.
void WizardPages(QWidget& owner, vantora::ConfigStore& store, vantora::UserPrompts& prompts, Shots& shots) {
  vantora::TVantora_Wizard wizard(&owner, store, vantora::SystemWizardServices(prompts, {}));
  wizard.SourceNumber = 1;
  wizard.show();
  Settle();
  const auto click = [&](const char* name) {
    // Buttons are found by object name. A name that is not found clicks nothing, and the next
    // picture then shows the page already open.
    if (auto* button = wizard.findChild<QAbstractButton*>(QLatin1String(name))) button->click();
    Settle(5);
  };
  shots.Take(wizard, QStringLiteral("wizard-0-welcome"));
  click("btnNext");
  // The choice is made before the picture, so the picture shows it, and before btnNext leaves the
  // page.
  click("RadioButton1");
  shots.Take(wizard, QStringLiteral("wizard-1-source-type"));
  click("btnNext");
  click("RadioButton3");
  shots.Take(wizard, QStringLiteral("wizard-2-device-type"));
  click("btnNext");
  shots.Take(wizard, QStringLiteral("wizard-3-card-model"));
  click("btnNext");
  shots.Take(wizard, QStringLiteral("wizard-4-devices"));
  click("btnNext");
  shots.Take(wizard, QStringLiteral("wizard-5-broadcast"));
  click("btnNext");
  shots.Take(wizard, QStringLiteral("wizard-6-completed"));
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Keldor Vantora"),
                  QStringLiteral("The file /home/operator/notes.mp4 cannot be used as a media source.\n"
                                 "The media type of this file is not recognized."),
                  QMessageBox::Ok, &wizard);
  // show() returns at once; exec() would wait here for somebody to press OK.
  box.show();
  shots.Take(box, QStringLiteral("error-box"));
  box.hide();
  wizard.hide();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: vantora_dialogshots OUTPUT_FOLDER\n", stderr);
    return 2;
  }
  // Qt reads this while QApplication is constructed, so it has to be set first. The windows are
  // then drawn without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  // Set before the store is constructed further down, which is given no path of its own.
  qputenv("VANTORA_CONFIG_DIR", dir.path().toLocal8Bit());
  // The closing slash matters: "skins" is appended directly to this folder below.
  vantora::SetProgramFolder(dir.path() + u'/');
  // Only plain files are copied from each folder, so the arrows subfolder needs a round of its
  // own.
  for (const QString& sub : {QStringLiteral("skins"), QStringLiteral("skins/arrows")}) {
    QDir().mkpath(dir.filePath(sub));
    // Goes up from the skins folder and down again by name: with "/src/skins" and "skins/arrows"
    // this reads /src/skins/../skins/arrows.
    const QDir from(QStringLiteral(VANTORA_SKINS_DIR "/../") + sub);
    for (const QString& name : from.entryList(QDir::Files)) QFile::copy(from.filePath(name), dir.filePath(sub + u'/' + name));
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  QDir().mkpath(out.path());
  vantora::InitMediaPlatform();
  vantora::RegistryConfigStore store;
  const QString prefix = vantora::keys::SourceKey(1);
  // The card's name and id are in the store before the source is created and builds its graph.
  store.WriteString(prefix + vantora::keys::VideoCaptureDeviceName, QStringLiteral("Vantora Virtual TV Card"));
  store.WriteString(prefix + vantora::keys::VideoCaptureDeviceID, QStringLiteral("vantora:virtual/tv-card"));
  ShotHost host(store);
  vantora::CaptureSource source(host);
  source.CreateGraphAnalog();
  vantora::ConsolePrompts prompts;

  // Parent of the dialogs and the window handed to the skin engine; it is shown first and outlives
  // them all.
  QMainWindow owner;
  owner.setWindowTitle(QStringLiteral("Keldor Vantora"));
  owner.resize(620, 420);
  owner.show();
  vantora::SkinStore skins(vantora::ProgramFolder() + QStringLiteral("skins"));
  vantora::SkinEngine engine(owner, skins);
  bool ok = true;
  // -1 stands for no skin, other values are indexes into SkinStore::Names().
  for (int skin : {-1, 0}) {
    if (skin < 0) {
      engine.Deactivate();
    } else {
      engine.LoadSkin(skin);
      engine.Activate();
    }
    // The spaces go out of the file prefix: "Cool Skin" would give "CoolSkin-broadcast-tab0.png".
    // The QString is a copy because remove() edits in place.
    Shots shots(out, skin < 0 ? QStringLiteral("NoSkin") : QString(vantora::SkinStore::Names().at(skin)).remove(u' '));
    {
      // Each dialog has a block of its own, so it is gone before the next one is built.
      vantora::TVantora_broadcast dialog(&owner, store, prompts);
      dialog.SourceNumber = 1;
      ShowTabs(dialog, shots, QStringLiteral("broadcast-tab"));
      dialog.reject();
    }
    {
      vantora::TVantora_broadcast dialog(&owner, store, prompts);
      dialog.SourceNumber = 1;
      dialog.DialogMode = vantora::TVantora_broadcast::Mode::CaptureDeviceSettings;
      // A copy again, made anew for each skin, so the flag set below does not come from or reach
      // the source's record.
      dialog.TVCard = vantora::CopyCaptureRecord(source.Record());
      // Show the encoder group too.
      dialog.TVCard.HasMpegEncoder = true;
      ShowTabs(dialog, shots, QStringLiteral("capture-tab"));
      // The filters belong to the running graph, which is why it is cleared only after both skins
      // are done.
      const std::pair<vantora::FilterPtr, const char*> filters[] = {{source.Record().CaptureFilter, "capture"},
                                                                   {source.Record().TunerFilter, "tuner"},
                                                                   {source.Record().CrossbarFilter, "crossbar"}};
      for (const auto& [filter, name] : filters) {
        // The page is a child of the dialog but destroyed at the end of each round, before the
        // dialog.
        vantora::FilterPropertyPage page(&dialog, filter);
        page.show();
        shots.Take(page, QStringLiteral("property-page-") + QLatin1String(name));
      }
      dialog.reject();
    }
    WizardPages(owner, store, prompts, shots);
    // Stands in for the program's list of viewers: one source, number 1, with its other fields
    // empty.
    vantora::ConnectionsWindow connections([] { return std::vector<vantora::SourceViewers>{{1, {}, {}, {}}}; }, &owner);
    connections.show();
    connections.Refresh();
    shots.Take(connections, QStringLiteral("connections"));
    // Shots starts afresh for each skin, so its result is gathered here; a failure under the first
    // skin still decides the exit code.
    ok = shots.Ok() && ok;
  }
  source.ClearTVCardGraph();
  return ok ? 0 : 1;
}
