#pragma once

#include <QObject>

#include "components/Nuvisk_FormStore.h"

class QWidget;

namespace vantora {

// The part of a window's appearance component that the program uses: the
// window-state store and the user's minimise. The window system's close
// saves the window state; the program's own close commands do not.
class TNuvisk_AppSettings : public QObject {
  Q_OBJECT

 public:
  explicit TNuvisk_AppSettings(QWidget& form);

  TNuvisk_FormStore FormStore;

  // Loads the window state when a save has happened before.
  void Loaded();
  // Closes the window the way the program's own commands do: the window
  // state is not saved.
  void CloseByProgram();

 signals:
  // The user minimised the visible window.
  void SysMinimize();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& form_;
  bool closingByProgram_ = false;
};

}  // namespace vantora
