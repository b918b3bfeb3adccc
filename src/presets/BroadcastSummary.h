#pragma once

#include <QStringList>

namespace vantora {

// The control values the broadcast dialog's summary is written from.
struct SummaryValues {
  int streamType = 0;  // 0 video and audio, 1 video only, 2 audio only
  QString videoCodec;
  QString audioCodec;
  QString frameSize;
  QString videoFormat;
  QString videoBitrate;  // the bit-rate box's text
  QString audioFormat;   // the selected format description
  QString maxClients;    // the client-count box's text
  QString port;          // the port box's text
};

// The summary memo's lines, blanks included.
QStringList SummaryLines(const SummaryValues& v);

}  // namespace vantora
