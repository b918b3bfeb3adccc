#pragma once

#include <QString>

#include "platform/relay/IcecastRelay.h"

namespace vantora {

// A source's relay of its browser stream to an Icecast server; stored by
// settings/RelaySettingsStore.
struct RelaySettings {
  bool enabled = false;
  QString server;
  int port = 8000;
  QString mount;
  QString user = QStringLiteral("source");
  QString password;
  bool isPublic = false;
};

// What the relay needs to connect; the stream's name and description are the
// broadcast's Title and Description.
relay::IcecastTarget RelayTargetOf(const RelaySettings& settings, const QString& title, const QString& description);

// The relay's state as the frame and the connections list show it.
QString RelayStatusText(const relay::RelayStatus& status);

}  // namespace vantora
