#pragma once

#include <QString>

#include <optional>

namespace vantora {

// What the program around the session does when the operator steers it
// remotely: a run without a window keeps its supervisor from restarting a
// broadcast the operator stopped, and each program loads a session its own
// way.
class ControlHooks {
 public:
  virtual ~ControlHooks() = default;

  // The operator stopped or paused source n's broadcast (true), or started
  // or resumed it (false).
  virtual void BroadcastHeld(int n, bool held) = 0;
  // Replaces the working session by the session file at `path` (checked to
  // lie in the sessions folder) and starts its broadcasts; why it could not.
  virtual std::optional<QString> LoadSession(const QString& path) = 0;
};

}  // namespace vantora
