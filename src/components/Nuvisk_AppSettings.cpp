/*
 * Filters the form's events to save its state on a close that the program did not start, and to
 * report when the user minimises it. A flag set by CloseByProgram tells the two kinds of close
 * apart.
 */
#include "components/Nuvisk_AppSettings.h"

#include <QEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

namespace vantora {

TNuvisk_AppSettings::TNuvisk_AppSettings(QWidget& form) : QObject(&form), FormStore(form), form_(form) {
  form.installEventFilter(this);
}

void TNuvisk_AppSettings::Loaded() {
  if (FormStore.HasSavedValues()) FormStore.FormStoreLoad();
}

void TNuvisk_AppSettings::CloseByProgram() {
  // close() delivers the close event before it returns, so the flag covers just this call.
  closingByProgram_ = true;
  form_.close();
  closingByProgram_ = false;
}

bool TNuvisk_AppSettings::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &form_) return false;
  if (event->type() == QEvent::Close && !closingByProgram_) {
    FormStore.FormStoreSave();
  } else if (event->type() == QEvent::WindowStateChange) {
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if (form_.isVisible() && form_.isMinimized() && !(change->oldState() & Qt::WindowMinimized)) emit SysMinimize();
  }
  return false;
}

}  // namespace vantora
