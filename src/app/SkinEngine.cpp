/*
 * Puts a style sheet on the main window and, through an event filter on the application, on
 * dialogs as they appear. LoadSkin only stores the sheet while the engine is inactive; Activate
 * and RefreshSkin mark the widgets and then set it. The marking comes first because the themes
 * select widgets by the "skin" property, which is evaluated when the sheet is applied.
 */
#include "app/SkinEngine.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QVariant>
#include <QWidget>

#include "app/SkinStore.h"

namespace vantora {
namespace {

const char* const kSkinProperty = "skin";
const char* const kTagProperty = "skinTag";

}  // namespace

SkinEngine::SkinEngine(QWidget& window, const SkinStore& store) : window_(window), store_(store) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

SkinEngine::~SkinEngine() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool SkinEngine::eventFilter(QObject* watched, QEvent* event) {
  // The widget type check is what makes the static_cast below valid, as the filter sees events of
  // all kinds of objects.
  if (event->type() == QEvent::Show && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (IsOtherWindow(*widget)) SkinWindow(*widget);
  }
  return QObject::eventFilter(watched, event);
}

// Dialogs of every kind; pop-up menus belong to a skinned window already
// and the full-screen picture has no controls.
bool SkinEngine::IsOtherWindow(const QWidget& widget) const {
  return widget.isWindow() && &widget != &window_ && qobject_cast<const QDialog*>(&widget);
}

void SkinEngine::SkinWindow(QWidget& window) {
  if (active_) {
    Mark(window, false);
    window.setStyleSheet(styleSheet_);
  } else if (window.property(kSkinProperty).isValid()) {
    Unmark(window);
    window.setStyleSheet(QString());
  }
}

bool SkinEngine::LoadSkin(int index) {
  const std::optional<QString> sheet = store_.StyleSheet(index);
  // Returns before any member changes, which keeps the previous skin and its number in place.
  if (!sheet) return false;
  styleSheet_ = *sheet;
  loaded_ = index;
  if (active_) RefreshSkin();
  return true;
}

void SkinEngine::Activate() {
  active_ = true;
  RefreshSkin();
}

void SkinEngine::Deactivate() {
  // Cleared before the loop, because SkinWindow looks at it to choose between skinning and
  // resetting.
  active_ = false;
  window_.setStyleSheet(QString());
  for (QWidget* window : QApplication::topLevelWidgets())
    if (IsOtherWindow(*window) && window->isVisible()) SkinWindow(*window);
}

void SkinEngine::RefreshSkin() {
  if (!active_) return;
  Mark(window_, false);
  // Setting the sheet again re-polishes every child, the new ones included.
  window_.setStyleSheet(styleSheet_);
  // Hidden dialogs are left out; the event filter brings them up to date when they are next shown.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (IsOtherWindow(*window) && window->isVisible()) SkinWindow(*window);
}

void SkinEngine::Mark(QWidget& widget, bool inUnskinned) {
  // An absent tag reads as 0 and so counts as untagged. Inside an unskinned control the tag no
  // longer matters, since the state is inherited.
  const bool tagged = !inUnskinned && widget.property(kTagProperty).toInt() == kUnskinnedTag;
  if (tagged) {
    // Opaque in the platform's own colours, so the skinned background of
    // the control below does not show through.
    widget.setPalette(QApplication::palette(&widget));
    widget.setAutoFillBackground(true);
  }
  const bool unskinned = inUnskinned || tagged;
  // Setting an invalid QVariant removes a dynamic property, so the control no longer matches the
  // theme's selectors.
  widget.setProperty(kSkinProperty, unskinned ? QVariant() : QVariant(QStringLiteral("on")));
  for (QObject* child : widget.children())
    if (auto* w = qobject_cast<QWidget*>(child)) Mark(*w, unskinned);
}

void SkinEngine::Unmark(QWidget& widget) {
  widget.setProperty(kSkinProperty, QVariant());
  for (QObject* child : widget.children())
    if (auto* w = qobject_cast<QWidget*>(child)) Unmark(*w);
}

}  // namespace vantora
