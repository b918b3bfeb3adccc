/*
 * Works in global screen coordinates with frame sizes, takes the first place that fits, and leaves
 * the dialog unmoved when there is no screen.
 */
#include "dialogs/DialogPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vantora {

void PlaceBesideParent(QWidget& dialog) {
  const QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
  const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize size = dialog.frameGeometry().size();
  if (owner && owner->isVisible()) {
    const QRect beside = owner->frameGeometry();
    // The inner max keeps the upper bound from falling below the lower one, which clamp does not
    // allow, so a dialog taller than the area starts at its top.
    const int top = std::clamp(beside.top(), area.top(), std::max(area.top(), area.bottom() - size.height()));
    if (beside.right() + 1 + size.width() <= area.right() + 1) {
      dialog.move(beside.right() + 1, top);
      return;
    }
    if (beside.left() - size.width() >= area.left()) {
      dialog.move(beside.left() - size.width(), top);
      return;
    }
  }
  dialog.move(area.center() - dialog.rect().center());
}

}  // namespace vantora
