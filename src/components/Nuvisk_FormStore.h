#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include "components/Nuvisk_DataSave.h"

class QWidget;

namespace vantora {

// Keeps one window's size, position, visibility and state in a
// TNuvisk_DataSave, under value names StoreKey + the window's object name +
// a suffix, with the marker value StoreKey = StoreKey.
class TNuvisk_FormStore {
 public:
  explicit TNuvisk_FormStore(QWidget& form);
  ~TNuvisk_FormStore();
  TNuvisk_FormStore(const TNuvisk_FormStore&) = delete;
  TNuvisk_FormStore& operator=(const TNuvisk_FormStore&) = delete;

  TNuvisk_DataSave* Store() const { return store_; }
  // A store destroyed first gets the window's values and is then dropped.
  void SetStore(TNuvisk_DataSave* store);

  QString StoreKey;

  // Switching an option on saves at once.
  bool Size() const { return size_; }
  void SetSize(bool on) { Switch(size_, on); }
  bool Location() const { return location_; }
  void SetLocation(bool on) { Switch(location_, on); }
  bool State() const { return state_; }
  void SetState(bool on) { Switch(state_, on); }
  bool Visible() const { return visible_; }
  void SetVisible(bool on) { Switch(visible_, on); }

  // True when a save has happened before: the marker holds StoreKey.
  bool HasSavedValues() const;
  void FormStoreLoad();
  void FormStoreSave();

 private:
  void Switch(bool& option, bool on);
  QString Name(const char* suffix) const;
  void KeepOnScreen();

  QWidget& form_;
  QPointer<TNuvisk_DataSave> store_;
  QMetaObject::Connection storeGone_;
  bool size_ = false, location_ = false, state_ = false, visible_ = false;
};

}  // namespace vantora
