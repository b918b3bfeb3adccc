#pragma once

#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>
#include <memory>

#include "app/MainWindowServices.h"
#include "app/SkinEngine.h"
#include "app/SkinStore.h"
#include "common/CpuLoad.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "session/SourceSession.h"

class QAction;
class QEvent;
class QLabel;
class QScrollArea;
class QTimer;

namespace vantora {

class ConnectionsWindow;
class MediaSourceFrame;
class TNuvisk_AppSettings;
class TNuvisk_DataSave;
class TrayIcon;
class TVantora_Settings;

// The main window: the working session's source slots 1 and 2, the menus,
// the status line, session files and the end of the run.
class TVantora_Main : public QMainWindow {
  Q_OBJECT

 public:
  // `startSilent`: the program was started with "/SILENT".
  TVantora_Main(std::unique_ptr<ConfigStore> store, MainWindowServices services, bool startSilent,
                QWidget* parent = nullptr);
  ~TVantora_Main() override;

  ConfigStore& Store() { return *inifile; }
  bool StartSilent() const { return startSilent_; }
  QString HelpFile() const { return helpFile_; }

  int NextSourceNumber = 1;
  bool SessionStarted = false;
  QString SessionFileName = QStringLiteral("Untitled.vsn");
  bool SessionHasFileName = false;

  MediaSourceFrame* MediaSource(int n) const;
  QAction* AddNewSourceAction() const { return addNewSource1_; }
  QString StatusPanelText(int panel) const;

  SourceSession& Session() { return session_; }

  void LoadMediaSource(int n);
  void DeleteMediaSource(int n);
  void LoadAllMediaSources();
  bool RunWizard(int n, bool skipWelcome);
  void ReconfigureMediaSource(int n);
  int BroadcastingSourceCount() const { return session_.BroadcastingCount(); }
  void RefreshSkin();

  SkinEngine& SkinData1() { return skinData1_; }
  TrayIcon& CoolTrayIcon1() { return *coolTrayIcon1_; }
  TVantora_Settings& ProgramSettings() { return *vantoraSettings_; }
  // The tray's answer at start-up: false when the program runs with only
  // its notification-area icon.
  bool ShownAtStart() const { return shownAtStart_; }

  // Menu handlers.
  void Addnewsource1Click();
  void Load1Click();
  void Savesession1Click();
  void Savesessionas1Click();
  void Stopallmediasources1Click();
  void KeldorVantoraHelp1Click();
  void About1Click();
  void Timer1Timer();
  void programsettings1Click();
  void Keldor_AppSettings1SysMinimize();
  // "Connections": who is watching each source.
  void ShowConnections();
  ConnectionsWindow* Connections() const { return connections_; }

  // Replaces the working session by the file's and loads its sources; a
  // file that cannot be read is reported and the sources stay gone.
  bool OpenSession(const QString& path);

  // The end of the run: the save question (unless `askToSave` is false),
  // teardown of the sources, removal of "Session", the closing log line.
  void EndSession(bool askToSave);

  // A second start asked for this window: bring it to the front, out of the
  // notification area or the task bar as well.
  void BringToFront();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  void CreateWindowState();
  void CreateTray();
  void BuildMenus();
  void BuildStatusBar();
  void FormCloseQuery();
  void FormClose();
  void ExportSessionTo(const QString& path);
  std::optional<QString> ChooseSaveFile(const QString& initial);
  // The session's signals: a frame for each source, gone before its source.
  void PlaceFrame(int n);
  void RemoveFrame(int n);
  // What a frame asks of the window.
  void RefreshRequested();
  void ReconfigureRequested(int n);
  // Runs a write to the store; a store that cannot be written is logged and
  // shown, and false is returned.
  bool StoreWritten(const QString& failure, const std::function<void()>& write);

  std::unique_ptr<ConfigStore> inifile;
  MainWindowServices services_;
  SourceSession session_;
  bool startSilent_ = false;
  bool ended_ = false;
  QString helpFile_;
  QString saveDialogName_;
  std::array<MediaSourceFrame*, keys::MaxMediaSources + 1> mediaSources_{};
  CpuLoadSampler cpuLoad_;
  SkinStore skinStore1_;
  SkinEngine skinData1_;
  TNuvisk_DataSave* keldorDataStore1_ = nullptr;
  TNuvisk_AppSettings* keldorAppSettings1_ = nullptr;
  TrayIcon* coolTrayIcon1_ = nullptr;
  TVantora_Settings* vantoraSettings_ = nullptr;
  ConnectionsWindow* connections_ = nullptr;
  bool shownAtStart_ = true;
  bool minimizeMessageShown_ = false;

  QScrollArea* ScrollBox1 = nullptr;
  QWidget* scrollContent_ = nullptr;
  std::array<QLabel*, 5> statusPanels_{};
  QAction* addNewSource1_ = nullptr;
  QTimer* Timer1 = nullptr;
};

}  // namespace vantora
