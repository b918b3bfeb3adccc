#pragma once

#include <QGroupBox>

class QCheckBox;
class QLineEdit;

namespace vantora {

class ConfigStore;

// The broadcast dialog's fields for a source's push to an RTMP server (a
// platform's ingest or an nginx with the RTMP module), beside the relay.
// The stream key is shown masked.
class RtmpPushBox : public QGroupBox {
 public:
  RtmpPushBox();

  void Load(const ConfigStore& store, int sourceNumber);
  // What keeps the values from being saved, for the user; empty when they can be.
  QString Problem() const;
  void Save(ConfigStore& store, int sourceNumber) const;

 private:
  void ShowEnabled();

  QCheckBox* PushCheck = nullptr;
  QLineEdit* ServerEdit = nullptr;
  QLineEdit* KeyEdit = nullptr;
};

}  // namespace vantora
