#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <map>
#include <vector>

#include "platform/wm/StreamClientInfo.h"

namespace vantora {

class SessionSource;
class SourceMeter;

// One source as the control interface reports it.
struct SourceStatus {
  int number = 0;
  QString kind;    // "capture device" or "media file"
  QString input;   // the device's name or the file's path
  QString state;   // "on", "paused", "stalled" or "off"
  int port = 0;
  int clientLimit = 0;
  std::map<QString, int> viewers;  // by protocol: "HTTP", "MMS", "Web", "WebRTC"
  double bitrateIn = 0;   // bit/s over the last 10 s
  double bitrateOut = 0;
  std::uint64_t bytesIn = 0;
  std::uint64_t bytesOut = 0;
  std::uint64_t encodedBuffers = 0;
  std::uint64_t droppedFrames = 0;
  std::uint64_t stalls = 0;
  std::uint64_t restarts = 0;
  QString savedPart;       // the file being saved now; empty: none
  QString savingStopped;   // why saving stopped while the stream went on
  QString relay;           // the relay's state in words; empty: none runs
  QString rtmp;            // the RTMP push's state in words; empty: none is set
  std::vector<wm::StreamClientInfo> clients;
};

// The protocols a viewer may come by, each reported even when none does.
inline const QStringList kViewerProtocols{QStringLiteral("HTTP"), QStringLiteral("MMS"), QStringLiteral("Web"),
                                          QStringLiteral("WebRTC")};

SourceStatus DescribeSource(int number, SessionSource& source, const SourceMeter& meter);
QJsonObject StatusJson(const SourceStatus& status);
QJsonArray ViewersJson(const std::vector<wm::StreamClientInfo>& clients);

}  // namespace vantora
