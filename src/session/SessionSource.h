#pragma once

#include <QString>

#include <vector>

#include "platform/wm/StreamClientInfo.h"
#include "source/SourceCore.h"

namespace vantora {

// A source as the session owns it: what loading, stopping, counting and
// tearing down a session needs of it. The program's sources are cores
// (CoreSource); tests stand in their own.
class SessionSource {
 public:
  virtual ~SessionSource() = default;

  virtual SourceKind Kind() const = 0;
  // Reads the source's settings and starts its preview or playback.
  virtual void Init() = 0;
  // Stops the broadcast and the graph without rebuilding a preview.
  virtual void HaltBroadcast() = 0;
  // Tears the source's graph down before the source goes.
  virtual void ClearGraph() = 0;
  // On, and its data really reaches the players.
  virtual bool Broadcasting() const = 0;
  virtual int ConnectionCount() = 0;
  virtual std::vector<wm::StreamClientInfo> Clients() const = 0;
  // The relay to an Icecast server in words; empty while none runs.
  virtual QString RelayStateText() const = 0;
  // The core a frame watches; none for a stand-in.
  virtual SourceCore* Core() = 0;
};

}  // namespace vantora
