/*
 * Implements TrayArea with one QSystemTrayIcon, passing calls down to it and its double clicks up
 * as a signal.
 */
#include "app/TrayArea.h"

#include <QSystemTrayIcon>

namespace vantora {
namespace {

class SystemTrayArea final : public TrayArea {
 public:
  SystemTrayArea() {
    connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      // Other activations, such as a single click, are dropped.
      if (reason == QSystemTrayIcon::DoubleClick) emit doubleClicked();
    });
  }

  bool Available() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

  void ShowIcon(const QIcon& icon, const QString& hint, QMenu* menu) override {
    icon_.setIcon(icon);
    icon_.setToolTip(hint);
    // The icon does not take ownership of the menu; the caller keeps it alive.
    icon_.setContextMenu(menu);
    icon_.show();
  }

  void SetHint(const QString& hint) override { icon_.setToolTip(hint); }

  bool ShowBalloon(const QString& title, const QString& text, int timeoutMs) override {
    // ShowIcon must have run before a balloon can appear.
    if (!QSystemTrayIcon::supportsMessages() || !icon_.isVisible()) return false;
    icon_.showMessage(title, text, QSystemTrayIcon::Information, timeoutMs);
    // True means the message was handed to the desktop, not that anyone saw it.
    return true;
  }

 private:
  QSystemTrayIcon icon_;
};

}  // namespace

std::unique_ptr<TrayArea> MakeSystemTrayArea() { return std::make_unique<SystemTrayArea>(); }

}  // namespace vantora
