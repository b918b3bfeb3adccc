/*
 * Brings the control interface up in a fixed order: the token, then the API that checks it, then
 * the listener that passes it calls, and last the address record for `vantora ctl`. A failure up
 * to listening undoes the objects made and returns the reason. The destructor takes the record
 * away again.
 */
#include "control/ControlService.h"

#include "common/Log.h"
#include "control/ControlAddressFile.h"
#include "control/ControlApi.h"
#include "control/ControlToken.h"
#include "control/SessionFolder.h"
#include "platform/control/HttpListener.h"

namespace vantora {

ControlService::ControlService(SourceSession& session, ControlHooks& hooks, QObject* parent)
    : QObject(parent), session_(session), hooks_(hooks) {}

ControlService::~ControlService() {
  // The folder is set only once the record was written, so a service that never listened removes
  // nothing.
  if (!settingsFolder_.isEmpty()) control_address::Remove(settingsFolder_);
}

std::optional<QString> ControlService::Start(const ControlSetting& setting, const QString& settingsFolder) {
  QString error;
  std::optional<ControlToken> token = ControlToken::LoadOrCreate(settingsFolder, error);
  if (!token) return error;
  api_ = new ControlApi(session_, hooks_, std::move(*token), SessionFolder(settingsFolder), this);
  listener_ = new control::HttpListener([api = api_](const control::HttpCall& call) { return api->Handle(call); }, this);
  if (const std::optional<QString> refused = listener_->Listen(setting.host, setting.port)) {
    // The listener goes first because its handler holds a plain pointer to the API.
    delete listener_;
    listener_ = nullptr;
    delete api_;
    api_ = nullptr;
    return QStringLiteral("the control interface cannot listen on %1:%2: %3").arg(setting.host).arg(setting.port).arg(*refused);
  }
  // The port is the listener's own, as in the address record, not the one from the setting.
  WriteLog(QStringLiteral("Inf - Control interface listening on %1:%2 (token in %3).")
               .arg(setting.host)
               .arg(listener_->Port())
               .arg(ControlToken::PathIn(settingsFolder)));
  // `vantora ctl` finds the interface there; without the file it tries the
  // stored address only.
  if (const std::optional<QString> error = control_address::Write(settingsFolder, setting.host, listener_->Port()))
    WriteLog(QStringLiteral("Err - The control address could not be recorded for vantora ctl: ") + *error);
  else
    settingsFolder_ = settingsFolder;
  // Listening counts as success even when the address could not be recorded.
  return std::nullopt;
}

int ControlService::Port() const { return listener_ ? listener_->Port() : 0; }

}  // namespace vantora
