#pragma once

#include <QLabel>

namespace vantora {

// A text that acts as a link: underlined while the mouse is over it, and
// clicked like a button. Skins colour it through the property link="on".
class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  LinkLabel(const QString& text, QWidget* parent = nullptr);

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
