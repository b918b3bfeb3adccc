#include "app/SkinEngine.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

#include "app/SkinStore.h"

namespace vantora {
namespace {

const char* const kSkinProperty = "skin";
const char* const kTagProperty = "skinTag";

}  // namespace

SkinEngine::SkinEngine(QWidget& window, const SkinStore& store) : window_(window), store_(store) {}

bool SkinEngine::LoadSkin(int index) {
  const std::optional<QString> sheet = store_.StyleSheet(index);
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
  active_ = false;
  window_.setStyleSheet(QString());
}

void SkinEngine::RefreshSkin() {
  if (!active_) return;
  Mark(window_, false);
  // Setting the sheet again re-polishes every child, the new ones included.
  window_.setStyleSheet(styleSheet_);
}

void SkinEngine::Mark(QWidget& widget, bool inUnskinned) {
  const bool tagged = !inUnskinned && widget.property(kTagProperty).toInt() == kUnskinnedTag;
  if (tagged) {
    // Opaque in the platform's own colours, so the skinned background of
    // the control below does not show through.
    widget.setPalette(QApplication::palette(&widget));
    widget.setAutoFillBackground(true);
  }
  const bool unskinned = inUnskinned || tagged;
  widget.setProperty(kSkinProperty, unskinned ? QVariant() : QVariant(QStringLiteral("on")));
  for (QObject* child : widget.children())
    if (auto* w = qobject_cast<QWidget*>(child)) Mark(*w, unskinned);
}

}  // namespace vantora
