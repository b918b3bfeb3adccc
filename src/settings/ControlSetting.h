#pragma once

#include <QString>

#include <optional>

namespace vantora {

class ConfigStore;

// The control interface of the program: off unless switched on, and where
// it listens. One for the whole program.
struct ControlSetting {
  static constexpr bool kDefaultEnabled = false;
  // Only this machine reaches it unless told otherwise.
  static inline const QString kDefaultHost = QStringLiteral("127.0.0.1");
  static constexpr int kDefaultPort = 8190;

  bool enabled = kDefaultEnabled;
  QString host = kDefaultHost;
  int port = kDefaultPort;
};

ControlSetting ReadControlSetting(const ConfigStore& store);
void WriteControlSetting(ConfigStore& store, const ControlSetting& setting);

// "HOST:PORT" (an IPv6 host in brackets: "[::1]:8190") as a switched-on
// setting; nothing when it is no such address.
std::optional<ControlSetting> ParseControlAddress(const QString& text);

}  // namespace vantora
