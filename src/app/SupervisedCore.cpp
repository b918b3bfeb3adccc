/*
 * Answers the supervisor by asking one SourceCore, held by reference, so the core must outlive
 * this object. Nothing is cached: port, limit and addresses come from the core's settings at each
 * call.
 */
#include "app/SupervisedCore.h"

#include <QFileInfo>

#include "source/SourceCore.h"

namespace vantora {

SupervisedCore::SupervisedCore(SourceCore& core) : core_(core) {}

std::optional<BroadcastFailure> SupervisedCore::StartBroadcast() { return core_.StartBroadcast(); }

bool SupervisedCore::IsBroadcasting() const { return core_.IsBroadcasting(); }

int SupervisedCore::ConnectionCount() { return core_.ConnectionCount(); }

int SupervisedCore::Port() const { return core_.Settings().broadcast.BrodcastPort; }

int SupervisedCore::ClientLimit() const { return core_.Settings().broadcast.MaxClients; }

// Checks the disk at each call, so a file that comes back counts as present again.
bool SupervisedCore::FileIsGone() const {
  MediaFileSource* file = core_.FileSource();
  return core_.Kind() == SourceKind::MediaFile && file && !QFileInfo::exists(file->Record().MediaFileName);
}

std::optional<QString> SupervisedCore::RelayAddress() const {
  const RelaySettings& relay = core_.Settings().relay;
  if (!relay.enabled) return std::nullopt;
  return QStringLiteral("http://%1:%2%3").arg(relay.server).arg(relay.port).arg(relay.mount);
}

std::optional<QString> SupervisedCore::RtmpAddress() const {
  const RtmpSettings& rtmp = core_.Settings().rtmp;
  if (!rtmp.enabled) return std::nullopt;
  return RtmpServerAddress(rtmp);
}

}  // namespace vantora
