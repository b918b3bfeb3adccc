#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "settings/ControlSetting.h"

namespace vantora {

class ControlApi;
class ControlHooks;
class SourceSession;
namespace control {
class HttpListener;
}

// The control interface of a running program: its token, its API on the
// session and the port it listens on, recorded for `vantora ctl` while it
// listens. Nothing listens until Start.
class ControlService : public QObject {
  Q_OBJECT

 public:
  ControlService(SourceSession& session, ControlHooks& hooks, QObject* parent = nullptr);
  ~ControlService() override;

  // Listens where `setting` says with the token kept in `settingsFolder`
  // (made on first use); why it cannot, if it cannot.
  std::optional<QString> Start(const ControlSetting& setting, const QString& settingsFolder);
  int Port() const;

 private:
  SourceSession& session_;
  ControlHooks& hooks_;
  ControlApi* api_ = nullptr;
  control::HttpListener* listener_ = nullptr;
  // Where the address was recorded; empty when it was not.
  QString settingsFolder_;
};

}  // namespace vantora
