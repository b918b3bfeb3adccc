// The summary memo's exact lines for each stream type.

#include <gtest/gtest.h>

#include "presets/BroadcastSummary.h"

namespace vantora {
namespace {

// Fills in every field whatever the stream type, so the one-stream tests show that the values of
// the absent stream are ignored and not merely empty. As the tests use it, type 0 is both streams,
// 1 is video only and 2 is audio only.
SummaryValues Values(int streamType) {
  SummaryValues v;
  v.streamType = streamType;
  v.videoCodec = QStringLiteral("Windows Media Video 8");
  v.audioCodec = QStringLiteral("Windows Media Audio Standard");
  v.frameSize = QStringLiteral("320x240");
  v.videoFormat = QStringLiteral("PAL");
  v.videoBitrate = QStringLiteral("404");
  v.audioFormat = QStringLiteral("96 kbps, 44 kHz, stereo CBR");
  v.maxClients = QStringLiteral("5");
  v.port = QStringLiteral("8080");
  return v;
}

TEST(BroadcastSummary, VideoAndAudio) {
  // The audio rate is not a field of its own: 96 is taken from the start of the audio format text,
  // and the total is 404 + 96 = 500. The uneven spacing around the colons is part of the expected
  // text.
  EXPECT_EQ(SummaryLines(Values(0)), QStringList({
                                         "Codecs",
                                         "Video: Windows Media Video 8",
                                         "Audio: Windows Media Audio Standard",
                                         "",
                                         "Frame Size  :     320x240",
                                         "Video Format :    PAL",
                                         "",
                                         "Video Bitrate :    404 Kbps",
                                         "Audio Bitrate :    96 Kbps",
                                         "",
                                         "Total Bitrate  :    500 Kbps",
                                         "",
                                         "Maximum no. of clients :    5",
                                         "Broadcast port number  :    8080",
                                     }));
}

TEST(BroadcastSummary, OneStreamTypesShowNoneAndTheirOwnTotal) {
  // An absent stream keeps its lines and shows None there, so the indexes are the same as in the
  // full list above; only the total changes, to the rate of the stream that is left.
  const QStringList audioOnly = SummaryLines(Values(2));
  EXPECT_EQ(audioOnly.at(1), QStringLiteral("Video: None"));
  EXPECT_EQ(audioOnly.at(2), QStringLiteral("Audio: Windows Media Audio Standard"));
  EXPECT_EQ(audioOnly.at(7), QStringLiteral("Video Bitrate :    None"));
  EXPECT_EQ(audioOnly.at(10), QStringLiteral("Total Bitrate  :    96 Kbps"));

  const QStringList videoOnly = SummaryLines(Values(1));
  EXPECT_EQ(videoOnly.at(1), QStringLiteral("Video: Windows Media Video 8"));
  EXPECT_EQ(videoOnly.at(2), QStringLiteral("Audio: None"));
  EXPECT_EQ(videoOnly.at(8), QStringLiteral("Audio Bitrate :    None"));
  EXPECT_EQ(videoOnly.at(10), QStringLiteral("Total Bitrate  :    404 Kbps"));
}

TEST(BroadcastSummary, FormatWithoutKbpsCountsAs96AndNonNumericRateDropsTheTotal) {
  SummaryValues v = Values(0);
  // There is no "kbps" to read a rate from, so 96 is assumed, and it counts in the total as well:
  // 404 + 96 = 500.
  v.audioFormat = QStringLiteral("Lossless");
  const QStringList lines = SummaryLines(v);
  EXPECT_EQ(lines.at(8), QStringLiteral("Audio Bitrate :    96 Kbps"));
  EXPECT_EQ(lines.at(10), QStringLiteral("Total Bitrate  :    500 Kbps"));

  v.videoBitrate = QStringLiteral("fast");
  const QStringList dropped = SummaryLines(v);
  // Of the usual 14 lines only the total is dropped. The blank lines that stood around it, at 9
  // and 11, become neighbours at 9 and 10, and the client count moves up from 12 to 11.
  EXPECT_EQ(dropped.size(), 13);
  EXPECT_EQ(dropped.at(9), QString());
  EXPECT_EQ(dropped.at(10), QString());
  EXPECT_EQ(dropped.at(11), QStringLiteral("Maximum no. of clients :    5"));
}

}  // namespace
}  // namespace vantora
