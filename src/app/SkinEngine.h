#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace vantora {

class SkinStore;

// SkinData1: puts one skin of the collection on a window and on every
// control in it, except controls tagged 999 (the Qt property "skinTag")
// and what lies inside them. The themes style only widgets carrying the
// property skin="on", which this engine sets on the controls it skins.
// Every other window the program shows (dialogs, message boxes, property
// pages, the wizard) takes the skin of the main window as it appears.
class SkinEngine : public QObject {
 public:
  SkinEngine(QWidget& window, const SkinStore& store);
  ~SkinEngine() override;

  // Takes item `index` of the collection; false (and the skin held so far
  // kept) for an index beyond the collection or an unreadable theme.
  bool LoadSkin(int index);
  void Activate();
  void Deactivate();
  bool Active() const { return active_; }
  int LoadedSkin() const { return loaded_; }
  // Re-applies the active skin to every control, new ones included.
  void RefreshSkin();

  static constexpr int kUnskinnedTag = 999;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Mark(QWidget& widget, bool inUnskinned);
  void Unmark(QWidget& widget);
  // The main window's look on another top-level window.
  void SkinWindow(QWidget& window);
  bool IsOtherWindow(const QWidget& widget) const;

  QWidget& window_;
  const SkinStore& store_;
  QString styleSheet_;
  int loaded_ = -1;
  bool active_ = false;
};

}  // namespace vantora
