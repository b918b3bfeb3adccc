#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "app/TrayArea.h"

class QAction;
class QMenu;
class QWidget;

namespace vantora {

// What the tray menu's commands do besides showing the window.
struct TrayMenuCommands {
  std::function<void()> settings;
  std::function<void()> connections;
  std::function<void()> about;
  std::function<void()> help;
  std::function<void()> close;
};

// CoolTrayIcon1: the program's icon in the notification area with its menu
// PopupMenu2, minimise-to-tray and the start-up decision. Where the desktop
// has no notification area the window is never hidden out of reach: it
// starts shown and a minimised window keeps its task-bar entry.
class TrayIcon : public QObject {
  Q_OBJECT

 public:
  TrayIcon(QWidget& mainWindow, std::unique_ptr<TrayArea> area, TrayMenuCommands commands);

  bool MinimizeToTray() const { return minimizeToTray_; }
  void SetMinimizeToTray(bool on) { minimizeToTray_ = on; }
  // Minimising hides the window into the notification area.
  bool HidesOnMinimize() const { return minimizeToTray_ && area_->Available(); }
  bool AreaAvailable() const { return area_->Available(); }

  // The start-up question: true when the main window is to be shown.
  bool StartupShowsWindow(bool silent) const;
  bool ShowBalloon(const QString& title, const QString& text, int timeoutSeconds);
  // The icon's hint says how many players watch.
  void ShowViewerCount(int viewers);

  QMenu* PopupMenu2() const { return popupMenu2_; }
  QAction* DefaultItem() const { return showItem_; }

  // "Show Keldor Vantora".
  void ShowNuviskOnline1Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenu(const TrayMenuCommands& commands);

  QWidget& window_;
  std::unique_ptr<TrayArea> area_;
  QMenu* popupMenu2_ = nullptr;
  QAction* showItem_ = nullptr;
  bool minimizeToTray_ = true;
  int shownViewers_ = 0;
};

}  // namespace vantora
