/*
 * Draws a label as a blue link that is underlined under the mouse and emits clicked().
 */
#include "dialogs/WizardLinkLabel.h"

#include <QMouseEvent>

namespace vantora {

WizardLinkLabel::WizardLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
  setWordWrap(true);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::blue);
  setPalette(p);
}

void WizardLinkLabel::enterEvent(QEnterEvent* event) {
  SetUnderline(true);
  QLabel::enterEvent(event);
}

void WizardLinkLabel::leaveEvent(QEvent* event) {
  SetUnderline(false);
  QLabel::leaveEvent(event);
}

void WizardLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A widget keeps receiving the mouse until the button is released, so the position test lets the
  // user cancel by dragging off the text.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
  QLabel::mouseReleaseEvent(event);
}

void WizardLinkLabel::SetUnderline(bool on) {
  QFont f = font();
  f.setUnderline(on);
  setFont(f);
}

}  // namespace vantora
