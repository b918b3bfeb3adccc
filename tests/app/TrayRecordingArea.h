/*
 * Lets tests read back what the tray showed: ShowIcon and SetHint overwrite one shared hint, while
 * balloons pile up in call order.
 */
#pragma once

#include <QIcon>
#include <QStringList>

#include "app/TrayArea.h"

namespace vantora::test {

// A notification area that records what the tray puts there.
class TrayRecordingArea final : public TrayArea {
 public:
  explicit TrayRecordingArea(bool available) : available_(available) {}

  QString hint;
  // Null until ShowIcon is called; the pointer is only kept here, not deleted.
  QMenu* menu = nullptr;
  QStringList balloons;  // "title|text|timeout ms"

  bool Available() const override { return available_; }
  void ShowIcon(const QIcon&, const QString& iconHint, QMenu* iconMenu) override {
    hint = iconHint;
    menu = iconMenu;
  }
  void SetHint(const QString& iconHint) override { hint = iconHint; }
  // Returns true even when Available() is false.
  bool ShowBalloon(const QString& title, const QString& text, int timeoutMs) override {
    balloons << title + QLatin1Char('|') + text + QLatin1Char('|') + QString::number(timeoutMs);
    return true;
  }

 private:
  bool available_;
};

}  // namespace vantora::test
