#pragma once

#include <QLabel>

namespace vantora {

// A text that acts as a link: underlined while the mouse is over it, and
// clicked like a button.
class WizardLinkLabel : public QLabel {
  Q_OBJECT

 public:
  WizardLinkLabel(const QString& text, QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SetUnderline(bool on);
};

}  // namespace vantora
