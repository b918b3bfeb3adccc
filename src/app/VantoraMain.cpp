#include "app/VantoraMain.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

#include "app/HintPause.h"
#include "app/StartupSteps.h"
#include "app/TVantora_Settings.h"
#include "app/ConnectionsWindow.h"
#include "app/TrayArea.h"
#include "app/TrayIcon.h"
#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "common/UserPrompts.h"
#include "components/Nuvisk_AppSettings.h"
#include "components/Nuvisk_DataSave.h"
#include "config/RegistryConfigStore.h"
#include "source/MediaSourceFrame.h"

namespace vantora {
namespace {

constexpr int kFrameTop = 5;

FileDialogSpec SessionDialog(const QString& title, const QString& initialPath) {
  return {title, QStringLiteral("Keldor Vantora Session"), QStringLiteral("*.vsn"), QStringLiteral("vsn"), initialPath, {}, {}};
}

// The choosers append the extension themselves; this covers one that did not.
QString WithSessionExtension(const QString& path) {
  return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".vsn") : path;
}

SourceFactory SourceFactoryOf(const MainWindowServices& services, ConfigStore& store) {
  if (!services.createSource) return CoreSourceFactory(store, *services.prompts, true);
  return [create = services.createSource, &store](int n, SourceKind kind) { return create(store, n, kind); };
}

int FrameLeft(int n, int frameWidth) {
  if (n == 1) return 4;
  if (n == 2) return frameWidth + 7;
  return frameWidth * 2 + 11;
}

}  // namespace

TVantora_Main::TVantora_Main(std::unique_ptr<ConfigStore> store, MainWindowServices services, bool startSilent,
                             QWidget* parent)
    : QMainWindow(parent),
      inifile(std::move(store)),
      services_(std::move(services)),
      session_(*inifile, SourceFactoryOf(services_, *inifile)),
      startSilent_(startSilent),
      skinStore1_(ProgramFolder() + QStringLiteral("skins")),
      skinData1_(*this, skinStore1_) {
  // The component name the stored window state is named after.
  setObjectName(QStringLiteral("Vantora_Main"));
  setWindowTitle(QStringLiteral("Keldor Vantora"));
  // Started silent, the window is hidden while a dialog from the tray is
  // open; closing that dialog must not end the program: only this window's
  // close does.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setMinimumSize(450, 310);
  setMaximumSize(660, 350);
  resize(655, 310);

  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  scrollContent_ = new QWidget;
  scrollContent_->setMinimumSize(2 * 209 + 16, 226 + 2 * kFrameTop);
  ScrollBox1->setWidget(scrollContent_);
  setCentralWidget(ScrollBox1);
  BuildMenus();
  BuildStatusBar();

  connect(&session_, &SourceSession::sourceCreated, this, &TVantora_Main::PlaceFrame);
  connect(&session_, &SourceSession::sourceAdded, this, [this](int n) {
    if (MediaSourceFrame* frame = MediaSource(n)) frame->SourceStarted();
  });
  connect(&session_, &SourceSession::sourceRemoving, this, &TVantora_Main::RemoveFrame);

  CreateTray();
  FormCreate();
  if (!coolTrayIcon1_->AreaAvailable())
    WriteLog(QStringLiteral("Inf - No notification area on this desktop: the main window starts shown and stays "
                            "on the task bar when minimized."));
  // After the stay-on-top flag: changing window flags re-creates the window.
  CreateWindowState();
  if (!shownAtStart_) hide();
  vantoraSettings_ = new TVantora_Settings(*inifile, skinData1_, *coolTrayIcon1_, *services_.prompts, this);

  Timer1 = new QTimer(this);
  Timer1->setInterval(1500);
  connect(Timer1, &QTimer::timeout, this, &TVantora_Main::Timer1Timer);
  Timer1->start();
}

TVantora_Main::~TVantora_Main() {
  // Frames watch their sources: they go first.
  for (int n = 1; n <= keys::MaxMediaSources; ++n) RemoveFrame(n);
}

void TVantora_Main::CreateWindowState() {
  // Created before its store so that it goes first when the window is
  // destroyed: tearing the window down must not save its state.
  keldorAppSettings1_ = new TNuvisk_AppSettings(*this);
  keldorDataStore1_ = new TNuvisk_DataSave(this);
  keldorDataStore1_->DataStore.Section = QStringLiteral("MainWindow");
  keldorDataStore1_->DataStore.Registry.SetPath(QStringLiteral("\\Software\\Keldor Vantora"));
  // The window state lives in the same settings database as the store.
  if (const auto* registry = dynamic_cast<const RegistryConfigStore*>(inifile.get()))
    keldorDataStore1_->DataStore.Registry.DatabaseFile = registry->FilePath();
  TNuvisk_FormStore& formStore = keldorAppSettings1_->FormStore;
  // Options first: switching one on once the store is set would save.
  formStore.StoreKey = QStringLiteral("MainWindow");
  formStore.SetSize(true);
  formStore.SetLocation(true);
  formStore.SetState(true);
  formStore.SetVisible(true);
  formStore.SetStore(keldorDataStore1_);
  keldorAppSettings1_->Loaded();
  connect(keldorAppSettings1_, &TNuvisk_AppSettings::SysMinimize, this, &TVantora_Main::Keldor_AppSettings1SysMinimize);
}

void TVantora_Main::CreateTray() {
  TrayMenuCommands commands;
  commands.settings = [this] { programsettings1Click(); };
  commands.connections = [this] { ShowConnections(); };
  commands.about = [this] { About1Click(); };
  commands.help = [this] { KeldorVantoraHelp1Click(); };
  commands.close = [this] { keldorAppSettings1_->CloseByProgram(); };
  coolTrayIcon1_ = new TrayIcon(*this, services_.createTrayArea ? services_.createTrayArea() : MakeSystemTrayArea(),
                                commands);
  // CoolTrayIcon1Startup: "/SILENT" keeps the window hidden where the
  // notification area can bring it back.
  shownAtStart_ = coolTrayIcon1_->StartupShowsWindow(startSilent_);
}

void TVantora_Main::FormCreate() {
  inifile->SetAutoReload(false);
  inifile->SetAutoFlush(false);
  helpFile_ = ProgramFolder() + QStringLiteral("help/splash.html");
  const StartupOutcome outcome = RunStartupSteps(*inifile, QDateTime::currentDateTime(), SystemReportText);
  // Set only here: a changed setting takes effect at the next start.
  setWindowFlag(Qt::WindowStaysOnTopHint, outcome.stayOnTop);
  NextSourceNumber = 1;
}

void TVantora_Main::BuildMenus() {
  QMenu* source = menuBar()->addMenu(QStringLiteral("Media Source"));
  addNewSource1_ = source->addAction(QStringLiteral("Add new source..."), this, &TVantora_Main::Addnewsource1Click);
  source->addSeparator();
  source->addAction(QStringLiteral("Load Session ..."), this, &TVantora_Main::Load1Click);
  source->addAction(QStringLiteral("Save Session"), this, &TVantora_Main::Savesession1Click);
  source->addAction(QStringLiteral("Save Session As ..."), this, &TVantora_Main::Savesessionas1Click);
  source->addSeparator();
  source->addAction(QStringLiteral("Close"), this, [this] { keldorAppSettings1_->CloseByProgram(); });

  QMenu* settings = menuBar()->addMenu(QStringLiteral("Settings"));
  settings->addAction(QStringLiteral("Program Settings"), this, &TVantora_Main::programsettings1Click);
  settings->addAction(QStringLiteral("Stop all media sources"), this, &TVantora_Main::Stopallmediasources1Click);

  QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
  help->addAction(QStringLiteral("Keldor Vantora Help"), this, &TVantora_Main::KeldorVantoraHelp1Click);
  help->addSeparator();
  help->addAction(QStringLiteral("About..."), this, &TVantora_Main::About1Click);
}

void TVantora_Main::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar1"));
  bar->setFixedHeight(19);
  bar->setSizeGripEnabled(false);
  const int widths[] = {100, 150, 200, 50, 50};
  const QString texts[] = {QStringLiteral("CPU Usage: 100%"), QStringLiteral("Number of Connections: 0"),
                           QStringLiteral(" Broadcasting from 0 media sources"), QString(), QString()};
  const QString widest[] = {texts[0], QStringLiteral("Number of Connections: 00"),
                            QStringLiteral(" Broadcasting from 2 media sources"), QString(), QString()};
  // The small type of the classic status line, smaller still where this
  // desktop's font needs it: at the window's minimum width the three texts
  // fit side by side, with the gaps the status bar puts around its panels.
  constexpr int kPanelGaps = 36;
  QFont small = bar->font();
  small.setPointSizeF(std::min(small.pointSizeF(), 8.0));
  const auto textWidths = [&](const QFont& font) {
    const QFontMetrics metrics(font);
    int sum = 0;
    for (int i = 0; i < 3; ++i) sum += metrics.horizontalAdvance(widest[i]) + 4;
    return sum;
  };
  while (textWidths(small) + kPanelGaps > minimumWidth() && small.pointSizeF() > 6.0)
    small.setPointSizeF(small.pointSizeF() - 0.5);
  bar->setFont(small);
  for (int i = 0; i < 5; ++i) {
    auto* panel = new QLabel(texts[i], bar);
    // Its own font: a skin re-polishing the window would otherwise give the
    // panel the window's larger type back.
    panel->setFont(small);
    // The classic widths share the line; a panel never gets narrower than
    // its longest text, and the two empty ones give way first, so at the
    // window's minimum width no panel draws over another.
    panel->setMinimumWidth(widest[i].isEmpty() ? 0 : panel->fontMetrics().horizontalAdvance(widest[i]) + 4);
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (i < 3) panel->setAlignment(Qt::AlignCenter);
    bar->addWidget(panel, widths[i]);
    statusPanels_[i] = panel;
  }
  statusPanels_[1]->setToolTip(QStringLiteral("Click to see who is connected"));
  statusPanels_[1]->setCursor(Qt::PointingHandCursor);
  statusPanels_[1]->installEventFilter(this);
}

void TVantora_Main::ShowConnections() {
  if (!connections_) {
    connections_ = new ConnectionsWindow(
        [this] {
          std::vector<SourceViewers> sources;
          for (int n = 1; n <= keys::MaxMediaSources; ++n)
            if (SessionSource* source = session_.Source(n))
              sources.push_back({n, source->Clients(), source->RelayStateText(),
                                 source->Core() ? source->Core()->RtmpStateText() : QString()});
          return sources;
        },
        this);
  }
  // A window made after the skin was applied takes it now.
  RefreshSkin();
  connections_->show();
  connections_->raise();
  connections_->activateWindow();
}

bool TVantora_Main::eventFilter(QObject* watched, QEvent* event) {
  if (watched == statusPanels_[1] && event->type() == QEvent::MouseButtonRelease) ShowConnections();
  return QMainWindow::eventFilter(watched, event);
}

QString TVantora_Main::StatusPanelText(int panel) const { return statusPanels_.at(panel)->text(); }

MediaSourceFrame* TVantora_Main::MediaSource(int n) const {
  return n >= 1 && n <= keys::MaxMediaSources ? mediaSources_[n] : nullptr;
}

void TVantora_Main::LoadMediaSource(int n) { session_.Add(n); }

void TVantora_Main::PlaceFrame(int n) {
  SessionSource* source = session_.Source(n);
  if (!source || !services_.createFrame) return;
  MediaSourceFrame* frame = services_.createFrame(scrollContent_, *inifile, *source);
  mediaSources_[n] = frame;
  frame->SourceNumber = n;
  frame->KeyPrefix = keys::SourceKey(n);
  frame->SourceType =
      source->Kind() == SourceKind::MediaFile ? MediaSourceFrame::MediaFile : MediaSourceFrame::CaptureDevice;
  frame->setParent(scrollContent_);
  frame->move(FrameLeft(n, frame->width()), kFrameTop);
  frame->setObjectName(QStringLiteral("Vantora_video") + QString::number(n));
  connect(frame, &MediaSourceFrame::refreshRequested, this, &TVantora_Main::RefreshRequested);
  // Queued: reconfiguring deletes the frame, so it must not happen inside
  // the frame's own call.
  connect(frame, &MediaSourceFrame::reconfigureRequested, this, &TVantora_Main::ReconfigureRequested,
          Qt::QueuedConnection);
  frame->show();
}

void TVantora_Main::RemoveFrame(int n) {
  MediaSourceFrame* frame = MediaSource(n);
  mediaSources_[n] = nullptr;
  delete frame;
}

void TVantora_Main::DeleteMediaSource(int n) { session_.Remove(n); }

void TVantora_Main::LoadAllMediaSources() {
  const int count = inifile->ReadInteger(keys::MediaSourceCount, 0);
  if (count > 0) {
    addNewSource1_->setEnabled(true);
    session_.LoadAll();
  }
  NextSourceNumber = count + 1;
  RefreshSkin();
  if (NextSourceNumber > keys::MaxMediaSources) addNewSource1_->setEnabled(false);
}

bool TVantora_Main::RunWizard(int n, bool skipWelcome) {
  return services_.runWizard && services_.runWizard(this, *inifile, n, skipWelcome);
}

void TVantora_Main::Addnewsource1Click() {
  const bool finished = RunWizard(NextSourceNumber, SessionStarted);
  SessionStarted = true;
  if (!finished) return;
  addNewSource1_->setEnabled(true);
  if (NextSourceNumber <= keys::MaxMediaSources) {
    LoadMediaSource(NextSourceNumber);
    ++NextSourceNumber;
    RefreshSkin();
    if (NextSourceNumber > keys::MaxMediaSources) addNewSource1_->setEnabled(false);
  }
}

void TVantora_Main::ReconfigureMediaSource(int n) {
  if (services_.prompts->Confirm(QStringLiteral("Do you want to reconfigure current media source ?\n"
                                                "Note: All settings for this media source will be lost."))) {
    DeleteMediaSource(n);
    // Settings that could not be removed are still the source's: it comes
    // back as it was instead of the wizard.
    if (!StoreWritten(QStringLiteral("The settings of media source %1 could not be removed").arg(n),
                      [&] { inifile->DeleteSubTree(keys::SourceKey(n)); }))
      LoadMediaSource(n);
    else if (RunWizard(n, false))
      LoadMediaSource(n);
  }
  RefreshSkin();
}

void TVantora_Main::RefreshRequested() {
  WriteLog(QStringLiteral("Inf - CommandReceived: REFRESH"));
  RefreshSkin();
}

void TVantora_Main::ReconfigureRequested(int n) {
  WriteLog(QStringLiteral("Inf - CommandReceived: RECONFIGURE") + QString::number(n));
  // A request that arrives after its source went is dropped.
  if (!session_.Source(n)) return;
  ReconfigureMediaSource(n);
}

void TVantora_Main::RefreshSkin() { skinData1_.RefreshSkin(); }

void TVantora_Main::programsettings1Click() {
  if (services_.showProgramSettings) services_.showProgramSettings(*vantoraSettings_);
  else vantoraSettings_->exec();
}

void TVantora_Main::showEvent(QShowEvent* event) {
  FormShow();
  QMainWindow::showEvent(event);
}

void TVantora_Main::FormShow() {
  SetHintPause(200);
  const int skin = inifile->ReadInteger(keys::UsedSkin, 1);
  if (skin == 0) {
    skinData1_.Deactivate();
    return;
  }
  // A theme that cannot be read leaves the skin held so far.
  skinData1_.LoadSkin(skin - 1);
  skinData1_.Activate();
}

void TVantora_Main::Keldor_AppSettings1SysMinimize() {
  if (minimizeMessageShown_ || inifile->ReadBoolean(keys::MinimizeMessage, false) ||
      !coolTrayIcon1_->HidesOnMinimize())
    return;
  coolTrayIcon1_->ShowBalloon(QStringLiteral("Keldor Vantora"),
                              QStringLiteral("Keldor Vantora has minimized to the systray for faster access on next "
                                             "use. DoubleClick on this icon to open Keldor Vantora."),
                              10);
  // Once a run even where the store cannot keep that it was shown.
  minimizeMessageShown_ = true;
  StoreWritten(QStringLiteral("The settings could not be saved"),
               [this] { inifile->WriteBoolean(keys::MinimizeMessage, true); });
}

bool TVantora_Main::StoreWritten(const QString& failure, const std::function<void()>& write) {
  try {
    write();
    return true;
  } catch (const ConfigStoreError& e) {
    const QString reason = QString::fromUtf8(e.what());
    WriteLog(QStringLiteral("Err - %1: %2").arg(failure, reason));
    services_.prompts->ShowError(QStringLiteral("%1:\n%2").arg(failure, reason));
    return false;
  }
}

void TVantora_Main::Stopallmediasources1Click() { session_.StopAll(); }

void TVantora_Main::Timer1Timer() {
  // Runs while modal dialogs are open and slots are being rebuilt; none of
  // these reads throws.
  if (const std::optional<int> load = cpuLoad_.Sample())
    statusPanels_[0]->setText(QStringLiteral("CPU Usage: %1%").arg(*load));
  const int broadcasting = session_.BroadcastingCount();
  statusPanels_[2]->setText(broadcasting == 1 ? QStringLiteral(" Broadcasting from 1 media source")
                                              : QStringLiteral(" Broadcasting from %1 media sources").arg(broadcasting));
  const int connections = session_.ConnectionCount();
  statusPanels_[1]->setText(QStringLiteral("Number of Connections: %1").arg(connections));
  coolTrayIcon1_->ShowViewerCount(connections);
}

void TVantora_Main::KeldorVantoraHelp1Click() {
  const QUrl url = QUrl::fromLocalFile(helpFile_);
  if (!services_.openUrl || !services_.openUrl(url))
    services_.prompts->ShowError(QStringLiteral("The help page %1 cannot be opened.").arg(helpFile_));
}

void TVantora_Main::About1Click() {
  services_.prompts->ShowMessage(QStringLiteral("Keldor Vantora\nVersion 1.91"));
}

std::optional<QString> TVantora_Main::ChooseSaveFile(const QString& initial) {
  const std::optional<QString> chosen =
      services_.prompts->SaveFileName(SessionDialog(QStringLiteral("Save Keldor Vantora Session"), initial));
  if (!chosen) return std::nullopt;
  saveDialogName_ = WithSessionExtension(*chosen);
  return saveDialogName_;
}

void TVantora_Main::ExportSessionTo(const QString& path) {
  if (const std::optional<QString> error = session_.ExportFile(path)) services_.prompts->ShowError(*error);
}

void TVantora_Main::Savesession1Click() {
  if (!SessionHasFileName) {
    const std::optional<QString> chosen = ChooseSaveFile(SessionFileName);
    if (!chosen) return;
    SessionFileName = *chosen;
  }
  SessionHasFileName = true;
  ExportSessionTo(SessionFileName);
}

void TVantora_Main::Savesessionas1Click() {
  const std::optional<QString> chosen = ChooseSaveFile(saveDialogName_);
  if (!chosen) return;
  SessionFileName = *chosen;
  ExportSessionTo(SessionFileName);
}

void TVantora_Main::Load1Click() {
  if (SessionStarted &&
      services_.prompts->Confirm(QStringLiteral("Do you want to save this Keldor Vantora session before continuing ?")))
    Savesession1Click();
  DeleteMediaSource(1);
  DeleteMediaSource(2);
  const std::optional<QString> chosen =
      services_.prompts->OpenFileName(SessionDialog(QStringLiteral("Open Keldor Vantora Session"), QString()));
  if (!chosen) {
    NextSourceNumber = 1;
    addNewSource1_->setEnabled(true);
    return;
  }
  OpenSession(WithSessionExtension(*chosen));
}

bool TVantora_Main::OpenSession(const QString& path) {
  const SourceSession::FileImport read = session_.ImportFile(path);
  const int count = read.sourceCount;
  if (read.error) {
    // The store still holds the previous session; its sources are gone, so
    // sources can be added again.
    services_.prompts->ShowError(*read.error);
    NextSourceNumber = 1;
    addNewSource1_->setEnabled(true);
    return false;
  }
  SessionFileName = path;
  SessionStarted = true;
  SessionHasFileName = true;
  if (count <= 0) {
    NextSourceNumber = 1;
    addNewSource1_->setEnabled(true);
    return true;
  }
  LoadAllMediaSources();
  return true;
}

void TVantora_Main::FormCloseQuery() {
  if (SessionStarted &&
      services_.prompts->Confirm(QStringLiteral("Do you want to save this session before closing Keldor Vantora ?")))
    Savesession1Click();
}

void TVantora_Main::FormClose() { session_.TearDown(); }

void TVantora_Main::EndSession(bool askToSave) {
  if (ended_) return;
  ended_ = true;
  Timer1->stop();
  if (askToSave) FormCloseQuery();
  FormClose();
}

void TVantora_Main::closeEvent(QCloseEvent* event) {
  EndSession(true);
  event->accept();
  QCoreApplication::quit();
}

void TVantora_Main::BringToFront() {
  // Hidden in the tray or minimised, the window comes back as the tray's
  // "Show" item brings it.
  coolTrayIcon1_->ShowNuviskOnline1Click();
}

}  // namespace vantora
