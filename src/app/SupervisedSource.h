#pragma once

#include <QString>

#include <optional>

#include "source/BroadcastFailure.h"

namespace vantora {

// What the supervisor of a run without a window needs of a source.
class SupervisedSource {
 public:
  virtual ~SupervisedSource() = default;

  // Starts the broadcast; why it did not start, if it did not.
  virtual std::optional<BroadcastFailure> StartBroadcast() = 0;
  virtual bool IsBroadcasting() const = 0;
  virtual int ConnectionCount() = 0;
  // Where players connect: 0 or a client limit of 0 is no network output.
  virtual int Port() const = 0;
  virtual int ClientLimit() const = 0;
  // A media-file source whose file no longer exists: no retry helps.
  virtual bool FileIsGone() const = 0;
  // "http://server:port/mount" while the broadcast is relayed to Icecast.
  virtual std::optional<QString> RelayAddress() const = 0;
  // "rtmp://server:port/app" (never the key) while it is pushed over RTMP.
  virtual std::optional<QString> RtmpAddress() const = 0;
};

}  // namespace vantora
