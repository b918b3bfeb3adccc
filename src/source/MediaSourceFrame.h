#pragma once

#include <QFrame>
#include <QString>

#include <vector>

#include "platform/wm/StreamClientInfo.h"

namespace vantora {

// What the main window needs of a media source's frame: its identity, set
// before InitMediaSource, the operations it calls, and the commands the frame
// sends ("REFRESH", "RECONFIGURE" + N).
class MediaSourceFrame : public QFrame {
  Q_OBJECT

 public:
  enum SourceKind { CaptureDevice = 0, MediaFile = 1 };

  using QFrame::QFrame;
  ~MediaSourceFrame() override;

  int SourceNumber = 0;
  QString KeyPrefix;
  int SourceType = CaptureDevice;

  // Reads the source's settings and starts its preview or playback.
  virtual void InitMediaSource() = 0;
  virtual void HaltBroadcast() = 0;
  virtual int SourceConnectionCount() = 0;
  virtual void ClearTVCardGraph() = 0;
  virtual void ClearMediaFileGraph() = 0;
  // The Pause/Stop broadcast button is shown exactly while broadcasting.
  virtual bool StopBroadcastButtonShown() const = 0;
  // "Start Broadcast", as the button does it.
  virtual void StartBroadcast() = 0;
  virtual bool IsBroadcasting() const = 0;
  // Broadcasting and its source's data really reaches the players: what the
  // status line counts.
  virtual bool BroadcastFlows() const = 0;
  // The players receiving this source's stream now, for the connections list.
  virtual std::vector<wm::StreamClientInfo> SourceClients() const { return {}; }
  // The relay to an Icecast server in words; empty while none runs.
  virtual QString SourceRelayState() const { return {}; }

 signals:
  void OnCommand(vantora::MediaSourceFrame* sender, const QString& command);
};

}  // namespace vantora
