#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QIcon;
class QMenu;

namespace vantora {

// The desktop's notification area as the tray component uses it; tests
// pass a recording one, the program the system's.
class TrayArea : public QObject {
  Q_OBJECT

 public:
  virtual bool Available() const = 0;
  virtual void ShowIcon(const QIcon& icon, const QString& hint, QMenu* menu) = 0;
  virtual void SetHint(const QString& hint) = 0;
  // False when the balloon could not be shown.
  virtual bool ShowBalloon(const QString& title, const QString& text, int timeoutMs) = 0;

 signals:
  void doubleClicked();
};

// QSystemTrayIcon behind the seam.
std::unique_ptr<TrayArea> MakeSystemTrayArea();

}  // namespace vantora
