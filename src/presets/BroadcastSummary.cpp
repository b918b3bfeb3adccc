/*
 * Turns the broadcast dialog's control texts into the lines of its summary. The stream type
 * decides which codec and bit-rate lines read "None" and how the total is made up. Most texts are
 * copied as they stand; only the audio rate is parsed out of the format description.
 */
#include "presets/BroadcastSummary.h"

#include "broadcast/WMCodecs.h"
#include "presets/StreamingPresets.h"

namespace vantora {

QStringList SummaryLines(const SummaryValues& v) {
  // A stream type that is neither of these two counts as video and audio together.
  const bool audioOnly = v.streamType == stAudioOnly;
  const bool videoOnly = v.streamType == stVideoOnly;
  const int audioKbps = ParseKbps(v.audioFormat);
  const QString audio = QString::number(audioKbps);

  QStringList lines;
  lines << QStringLiteral("Codecs");
  lines << (audioOnly ? QStringLiteral("Video: None") : QStringLiteral("Video: ") + v.videoCodec);
  lines << (videoOnly ? QStringLiteral("Audio: None") : QStringLiteral("Audio: ") + v.audioCodec);
  lines << QString();
  lines << QStringLiteral("Frame Size  :     ") + v.frameSize;
  lines << QStringLiteral("Video Format :    ") + v.videoFormat;
  lines << QString();
  lines << (audioOnly ? QStringLiteral("Video Bitrate :    None")
                      : QStringLiteral("Video Bitrate :    ") + v.videoBitrate + QStringLiteral(" Kbps"));
  lines << (videoOnly ? QStringLiteral("Audio Bitrate :    None")
                      : QStringLiteral("Audio Bitrate :    ") + audio + QStringLiteral(" Kbps"));
  lines << QString();

  const QString totalPrefix = QStringLiteral("Total Bitrate  :    ");
  // With one stream the total is that stream's own rate, so the video text goes in unparsed,
  // exactly as typed.
  if (audioOnly) {
    lines << totalPrefix + audio + QStringLiteral(" Kbps");
  } else if (videoOnly) {
    lines << totalPrefix + v.videoBitrate + QStringLiteral(" Kbps");
  } else {
    // The sum needs a whole number in the video box: "404" with an audio rate of 96 gives 500
    // Kbps. Empty or other text drops the total line, leaving 13 lines instead of 14.
    bool isNumber = false;
    const int video = v.videoBitrate.trimmed().toInt(&isNumber);
    if (isNumber) lines << totalPrefix + QString::number(video + audioKbps) + QStringLiteral(" Kbps");
  }
  lines << QString();
  lines << QStringLiteral("Maximum no. of clients :    ") + v.maxClients;
  lines << QStringLiteral("Broadcast port number  :    ") + v.port;
  return lines;
}

}  // namespace vantora
