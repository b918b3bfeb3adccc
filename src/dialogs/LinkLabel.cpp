/*
 * Draws a label as a blue, wrapped link, underlines it between the enter and leave events, and
 * emits clicked on a left-button release.
 */
#include "dialogs/LinkLabel.h"

#include <QMouseEvent>

namespace vantora {

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
  setWordWrap(true);
  setProperty("link", QStringLiteral("on"));
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::blue);
  setPalette(p);
}

void LinkLabel::enterEvent(QEnterEvent* event) {
  SetUnderline(true);
  QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
  SetUnderline(false);
  QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the label, after the mouse was dragged off it, does not count, as with a
  // push button.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
  QLabel::mouseReleaseEvent(event);
}

void LinkLabel::SetUnderline(bool on) {
  QFont f = font();
  f.setUnderline(on);
  setFont(f);
}

}  // namespace vantora
