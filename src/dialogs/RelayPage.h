#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;

namespace vantora {

class ConfigStore;
class PortBox;
class RtmpPushBox;

// The broadcast dialog's page for a source's relay to an Icecast server, for
// audiences beyond the source's own client limit, and beside it the push to
// an RTMP server.
class RelayPage : public QWidget {
 public:
  RelayPage();

  void Load(const ConfigStore& store, int sourceNumber);
  // What keeps the page's values from being saved, for the user; empty when
  // they can be.
  QString Problem() const;
  void Save(ConfigStore& store, int sourceNumber) const;

 private:
  void ShowEnabled();

  QCheckBox* RelayCheck = nullptr;
  QLineEdit* ServerEdit = nullptr;
  PortBox* PortEdit = nullptr;
  QLineEdit* MountEdit = nullptr;
  QLineEdit* UserEdit = nullptr;
  QLineEdit* PasswordEdit = nullptr;
  QCheckBox* PublicCheck = nullptr;
  RtmpPushBox* RtmpBox = nullptr;
};

}  // namespace vantora
