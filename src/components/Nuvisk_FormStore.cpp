/*
 * Copies a window's geometry, visibility and state into a value store and back. SetStore hooks the
 * store's Destroying signal, so a last save runs while the store still works. A save writes just
 * the options switched on and ends with the marker that HasSavedValues looks for. A load reads the
 * same names, with the window's current values as defaults, so StoreKey and the object name must
 * be the same at both times.
 */
#include "components/Nuvisk_FormStore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "components/Nuvisk_DataSave.h"

namespace vantora {
namespace {

// These codes are kept in the store, so renumbering them would misread states saved earlier.
constexpr int kMinimized = 1, kNormal = 2, kMaximized = 3;

int StateCode(const QWidget& form) {
  if (form.isMinimized()) return kMinimized;
  if (form.isMaximized()) return kMaximized;
  return kNormal;
}

template <typename Step>
void Guarded(Step step) {
  try {
    step();
  } catch (...) {
    // A damaged or unreachable entry never keeps the window from opening
    // or closing.
  }
}

}  // namespace

TNuvisk_FormStore::TNuvisk_FormStore(QWidget& form) : form_(form) {}

// The connection has no receiver object, so Qt does not end it by itself; a store that outlives
// this object would call into freed memory.
TNuvisk_FormStore::~TNuvisk_FormStore() { QObject::disconnect(storeGone_); }

void TNuvisk_FormStore::SetStore(TNuvisk_DataSave* store) {
  // The handler works on store_, not on its sender: if the former store stayed connected, its end
  // would save into the new store and then drop it.
  QObject::disconnect(storeGone_);
  store_ = store;
  if (!store) return;
  storeGone_ = QObject::connect(store, &TNuvisk_DataSave::Destroying, [this] {
    FormStoreSave();
    store_ = nullptr;
  });
}

void TNuvisk_FormStore::Switch(bool& option, bool on) {
  // The option is set before the save, so that save already includes it.
  const bool switchedOn = on && !option;
  option = on;
  if (switchedOn) FormStoreSave();
}

QString TNuvisk_FormStore::Name(const char* suffix) const {
  return StoreKey + form_.objectName() + QLatin1String(suffix);
}

bool TNuvisk_FormStore::HasSavedValues() const {
  if (!store_) return false;
  bool saved = false;
  Guarded([&] { saved = store_->ReadText(StoreKey, QString()) == StoreKey; });
  return saved;
}

void TNuvisk_FormStore::FormStoreSave() {
  if (!store_) return;
  // One guard spans the whole save: a failure skips the remaining values and the marker, but
  // values already written stay.
  Guarded([&] {
    // Only a normal window's geometry is worth restoring.
    const bool normal = !state_ || StateCode(form_) == kNormal;
    const QRect geometry = form_.isMinimized() || form_.isMaximized() ? form_.normalGeometry() : form_.geometry();
    // pos() includes the window frame, as move() does on loading; the corner of geometry() would
    // shift the window by the frame.
    const QPoint position = form_.pos();
    if (size_ && normal) {
      store_->WriteInt(Name("_Width"), geometry.width());
      store_->WriteInt(Name("_Height"), geometry.height());
    }
    if (location_ && normal) {
      store_->WriteInt(Name("_Top"), position.y());
      store_->WriteInt(Name("_Left"), position.x());
    }
    if (visible_) store_->WriteBool(Name("_Visible"), form_.isVisible());
    if (state_) store_->WriteInt(Name("_WindowState"), StateCode(form_));
    store_->WriteText(StoreKey, StoreKey);
  });
}

void TNuvisk_FormStore::FormStoreLoad() {
  if (!store_) return;
  if (size_)
    Guarded([&] {
      const int width = store_->ReadInt(Name("_Width"), form_.width());
      const int height = store_->ReadInt(Name("_Height"), form_.height());
      form_.resize(width, height);
    });
  if (location_)
    Guarded([&] {
      const int top = store_->ReadInt(Name("_Top"), form_.pos().y());
      const int left = store_->ReadInt(Name("_Left"), form_.pos().x());
      form_.move(left, top);
      // The size was restored before this step, so the check uses the final rectangle.
      KeepOnScreen();
    });
  if (visible_) Guarded([&] { form_.setVisible(store_->ReadBool(Name("_Visible"), form_.isVisible())); });
  if (state_)
    Guarded([&] {
      // Other flags, such as full screen, survive the change; an unknown code changes nothing.
      const Qt::WindowStates kept = form_.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
      switch (store_->ReadInt(Name("_WindowState"), StateCode(form_))) {
        case kMinimized: form_.setWindowState(kept | Qt::WindowMinimized); break;
        case kNormal: form_.setWindowState(kept); break;
        case kMaximized: form_.setWindowState(kept | Qt::WindowMaximized); break;
        default: break;
      }
    });
}

// A position saved on a monitor that has since been unplugged would open
// the window where nobody can reach it.
void TNuvisk_FormStore::KeepOnScreen() {
  // One shared pixel with a screen's available area is enough to leave the window where it is.
  const QRect placed(form_.pos(), form_.size());
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen->availableGeometry().intersects(placed)) return;
  if (const QScreen* primary = QGuiApplication::primaryScreen())
    form_.move(primary->availableGeometry().topLeft());
}

}  // namespace vantora
