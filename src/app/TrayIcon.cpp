/*
 * Links the main window to the notification area: it builds the tray menu, hides the window there
 * when it is minimised and brings it back on request. A double click triggers the same action as
 * the menu's default item. The main window is the parent and is watched through an event filter,
 * so it needs no tray code for minimising.
 */
#include "app/TrayIcon.h"

#include <QEvent>
#include <QMenu>
#include <QWidget>

#include "app/ProgramIcon.h"

namespace vantora {

// The area must not be null, since it is used without a check.
TrayIcon::TrayIcon(QWidget& mainWindow, std::unique_ptr<TrayArea> area, TrayMenuCommands commands)
    : QObject(&mainWindow), window_(mainWindow), area_(std::move(area)) {
  BuildMenu(commands);
  if (area_->Available()) {
    area_->ShowIcon(ProgramIcon(), QStringLiteral("Keldor Vantora"), popupMenu2_);
    connect(area_.get(), &TrayArea::doubleClicked, showItem_, &QAction::trigger);
  }
  window_.installEventFilter(this);
}

void TrayIcon::BuildMenu(const TrayMenuCommands& commands) {
  popupMenu2_ = new QMenu(&window_);
  popupMenu2_->setObjectName(QStringLiteral("PopupMenu2"));
  showItem_ = popupMenu2_->addAction(QStringLiteral("Show Keldor Vantora"), this, &TrayIcon::ShowNuviskOnline1Click);
  QFont bold = showItem_->font();
  bold.setBold(true);
  showItem_->setFont(bold);
  popupMenu2_->setDefaultAction(showItem_);
  // Each menu entry keeps its own copy of its command, so the caller's struct may go after
  // construction. An empty command does nothing, where calling it would throw.
  const auto run = [](const std::function<void()>& command) {
    return [command] {
      if (command) command();
    };
  };
  popupMenu2_->addAction(QStringLiteral("Settings"), this, run(commands.settings));
  popupMenu2_->addAction(QStringLiteral("Connections..."), this, run(commands.connections));
  popupMenu2_->addSeparator();
  popupMenu2_->addAction(QStringLiteral("&About ..."), this, run(commands.about));
  popupMenu2_->addAction(QStringLiteral("Help"), this, run(commands.help));
  popupMenu2_->addAction(QStringLiteral("&Minimize"), this, [this] { window_.showMinimized(); });
  popupMenu2_->addAction(QStringLiteral("Close"), this, run(commands.close));
}

// Only a silent start with a notification area returns false.
bool TrayIcon::StartupShowsWindow(bool silent) const { return !silent || !area_->Available(); }

bool TrayIcon::ShowBalloon(const QString& title, const QString& text, int timeoutSeconds) {
  // Callers give seconds, the area takes milliseconds: 10 becomes 10000.
  return area_->Available() && area_->ShowBalloon(title, text, timeoutSeconds * 1000);
}

void TrayIcon::ShowViewerCount(int viewers) {
  // Called from a repeating timer, so an unchanged count does no work. The initial 0 matches the
  // plain hint set by the constructor.
  if (viewers == shownViewers_ || !area_->Available()) return;
  shownViewers_ = viewers;
  QString hint = QStringLiteral("Keldor Vantora");
  // 0 leaves the name alone, 1 adds "1 viewer" and 3 adds "3 viewers".
  if (viewers > 0) hint += viewers == 1 ? QStringLiteral("\n1 viewer") : QStringLiteral("\n%1 viewers").arg(viewers);
  area_->SetHint(hint);
}

void TrayIcon::ShowNuviskOnline1Click() {
  // Clears only the minimised bit, so a maximised window comes back maximised.
  if (window_.isMinimized()) window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
  window_.show();
  window_.raise();
  window_.activateWindow();
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::WindowStateChange && window_.isVisible() &&
      window_.isMinimized() && HidesOnMinimize()) {
    // Hidden once the state change is through; hiding takes the task-bar
    // entry with it.
    QMetaObject::invokeMethod(
        &window_, [w = &window_] { if (w->isMinimized()) w->hide(); }, Qt::QueuedConnection);
  }
  // The event is only observed; the window still has to handle it.
  return false;
}

}  // namespace vantora
