// Codec and format lists, name lookups, bit-rate parsing and profile
// building, with the log lines they write.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "broadcast/WMCodecs.h"
#include "broadcast/WMProfileBuilder.h"
#include "broadcast/WriterSetup.h"
#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "platform/wm/ASFWriter.h"

namespace vantora {
namespace {

// Gives each test a program folder of its own and turns logging on, so Lines() can compare the
// whole log exactly. Logging is switched off in TearDown, before dir_ is destroyed and its folder
// removed.
class LogLines : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolder(dir_.path() + "/");
    SetLogEnabled(true);
  }
  void TearDown() override { SetLogEnabled(false); }
  // The messages logged so far, without time stamps; the log starts empty.
  QStringList Lines() {
    QFile f(LogFilePath());
    // No file means nothing has been logged since the last call, which is an ordinary result here.
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QByteArray& line : f.readAll().split('\n')) {
      // Cuts at the first ": " only, the one after the time stamp, so a message such as "Codec
      // found : ..." keeps its own. Lines without the separator, such as the empty piece after the
      // last line break, are skipped.
      const int at = line.indexOf(": ");
      if (at > 0) out << QString::fromLatin1(line.mid(at + 2)).trimmed();
    }
    // Deleting the file makes each call return only the messages written since the one before.
    QFile::remove(LogFilePath());
    return out;
  }
  QTemporaryDir dir_;
};

TEST(ParseKbps, TakesTheNumberBeforeKbps) {
  struct Case {
    const char* text;
    int kbps;
  };
  // Text without a rate, or no text at all, gives 96, the same number as a real 96 kbps entry;
  // case does not matter.
  for (const Case c : {Case{"96 kbps, 44 kHz, stereo CBR", 96}, Case{"128 kbps, 44 kHz, stereo CBR", 128},
                       Case{"96 kbps, 44 kHz, stereo (A/V) CBR", 96}, Case{"8 KBPS, 11 kHz, mono CBR", 8},
                       Case{"no rate here", 96}, Case{"", 96}}) {
    EXPECT_EQ(ParseKbps(c.text), c.kbps) << c.text;
  }
  // The flag is what tells the fallback from a rate that was really read.
  bool ok = true;
  ParseKbps("fast kbps", &ok);
  EXPECT_FALSE(ok);
}

TEST_F(LogLines, CodecListsAreTheRealCodecsBestFirst) {
  QStringList video, audio, formats;
  LoadWMCodecs(WMStreamType::Video, video);
  LoadWMCodecs(WMStreamType::Audio, audio);
  EXPECT_EQ(video, QStringList({"Windows Media Video 8", "Windows Media Video 7"}));
  EXPECT_EQ(audio, QStringList({"Windows Media Audio Standard", "Windows Media Audio Version 1"}));
  LoadWMCodecsFormat(WMStreamType::Audio, formats, 0);
  ASSERT_FALSE(formats.isEmpty());
  EXPECT_EQ(formats.first(), "24 kbps, 16 kHz, mono CBR");
  // Each rate must be at least 24 and no lower than the one before it: after a 96 the bound is
  // max(24, 96) = 96, so a 64 following it would fail.
  int last = 0;
  for (const QString& f : formats) {
    EXPECT_GE(ParseKbps(f), std::max(24, last)) << f.toStdString();
    last = ParseKbps(f);
  }
  // Every description the presets and the defaults use that can be encoded.
  for (const char* d : {"32 kbps, 22 kHz, stereo CBR", "48 kbps, 44 kHz, stereo CBR", "64 kbps, 44 kHz, stereo CBR",
                        "96 kbps, 44 kHz, stereo CBR", "128 kbps, 44 kHz, stereo CBR",
                        "96 kbps, 44 kHz, stereo (A/V) CBR"})
    EXPECT_TRUE(formats.contains(d)) << d;
  // The list is still full from the calls above, so this also checks that an index with no codec
  // behind it empties the list.
  LoadWMCodecsFormat(WMStreamType::Audio, formats, 7);
  EXPECT_TRUE(formats.isEmpty());
  EXPECT_EQ(Lines(), QStringList({"Inf - Codec has no Format."}));
}

TEST_F(LogLines, LookupsMatchTrimmedUpperCasedNamesAndFallBackSilently) {
  EXPECT_EQ(GetWMCodecsIndex(WMStreamType::Video, "  windows media video 7 "), 1);
  // A name that is not listed gives 0, the same as the first codec, and leaves no log line; that
  // is why only the two matches appear in the log below.
  EXPECT_EQ(GetWMCodecsIndex(WMStreamType::Video, "Windows Media Video 9"), 0);
  EXPECT_EQ(GetWMCodecsIndex(WMStreamType::Audio, "Windows Media Audio 9.2"), 0);
  EXPECT_EQ(GetWMCodecsFormatIndex(WMStreamType::Audio, 0, "96 KBPS, 44 kHz, stereo cbr"), 12);
  // Below what the encoders take: the smallest real format.
  EXPECT_EQ(GetWMCodecsFormatIndex(WMStreamType::Audio, 0, "8 kbps, 11 kHz, mono CBR"), 0);
  EXPECT_EQ(GetWMCodecsFormatIndex(WMStreamType::Audio, 0, "10 kbps, 16 kHz, mono CBR"), 0);
  EXPECT_EQ(Lines(), QStringList({"Inf - Codec found :   windows media video 7  id: 1",
                                  "Inf - Format found : 96 KBPS, 44 kHz, stereo cbr id: 12"}));
}

// Takes a writer through three calls: with its initial two-stream profile, with an audio-only one,
// and with no writer at all. The log is compared after each, so the order of the messages is
// checked as well.
TEST_F(LogLines, ConfigureWMProfileDrivesEveryStream) {
  TASFWriter writer;
  encoder_params p;
  p.Width = 320;
  p.Height = 240;
  p.VideoBitrate = 404;
  p.AudioBitrate = 96;
  p.VideoCodecIndex = 0;
  p.AudioCodecIndex = 0;
  p.AudioFormatIndex = static_cast<std::uint8_t>(GetWMCodecsFormatIndex(WMStreamType::Audio, 0, "96 kbps, 44 kHz, stereo CBR"));
  p.Quality = 90;
  p.FrameRate = 29.97;
  // Throws away the line the format lookup above has just logged, so the comparison below sees
  // only what ConfigureWMProfile writes.
  Lines();
  ConfigureWMProfile(&writer, p);
  WMProfile profile;
  ASSERT_EQ(writer.GetCurrentProfile(profile), hr::S_OK);
  EXPECT_EQ(profile.name, "Nuvisk PVR Profile");
  ASSERT_EQ(profile.streams.size(), 2u);
  for (const WMStreamConfig& s : profile.streams) {
    EXPECT_EQ(s.bufferWindowMs, 3000u);
    if (s.type == WMStreamType::Video) {
      // The stream's rate is the setting times 1001: 404 gives 404404, and for audio 96 gives
      // 96096. The audio format's own rate is a plain 96 * 1000 = 96000.
      EXPECT_EQ(s.bitrate, 404404u);
      EXPECT_EQ(s.quality, 90);
      EXPECT_EQ(s.mediaType.width, 320);
      EXPECT_EQ(s.mediaType.height, 240);
      // Frame time in units of 100 ns: 10,000,000 / 29.97 is about 333667.
      EXPECT_EQ(s.mediaType.avgTimePerFrame, 333667);
    } else {
      EXPECT_EQ(s.bitrate, 96096u);
      EXPECT_EQ(s.mediaType.sampleRate, 44100);
      EXPECT_EQ(s.mediaType.channels, 2);
      EXPECT_EQ(s.mediaType.audioBitrate, 96000u);
    }
  }
  EXPECT_EQ(Lines(), QStringList({"Inf - Profile loaded.", "Inf - VBitrate: 404 Res: 320x240 FR:29.97",
                                  "Inf - Profile loaded", "Inf - StreamType OK.", "Inf - WMCodec OK.",
                                  "Inf - StreamType OK.", "Inf - WMCodec OK."}));

  // A low-bandwidth preset: its stored rate differs from the real format's.
  writer.SetProfile(WMSystemProfile::V80_288StereoAudio);
  // The lookup falls back to format 0, 24 kbps at 16 kHz, without logging. The format wins over
  // the stored 8, giving 24000 and a log line that names both rates. The video values in p are
  // still logged although this profile has no video stream.
  p.AudioBitrate = 8;
  p.AudioFormatIndex = static_cast<std::uint8_t>(GetWMCodecsFormatIndex(WMStreamType::Audio, 0, "8 kbps, 11 kHz, mono CBR"));
  p.FrameRate = 25;
  ConfigureWMProfile(&writer, p);
  writer.GetCurrentProfile(profile);
  ASSERT_EQ(profile.streams.size(), 1u);
  EXPECT_EQ(profile.streams[0].mediaType.audioBitrate, 24000u);
  EXPECT_EQ(profile.streams[0].mediaType.sampleRate, 16000);
  EXPECT_EQ(Lines(), QStringList({"Inf - Profile loaded.", "Inf - VBitrate: 404 Res: 320x240 FR:25",
                                  "Inf - Profile loaded", "Inf - StreamType OK.", "Inf - WMCodec OK.",
                                  "Inf - Audio bitrate 8 kbps: the format's own 24 kbps is used."}));

  // A null writer is answered with a log line, not a crash.
  ConfigureWMProfile(nullptr, p);
  EXPECT_EQ(Lines(), QStringList({"Inf - Profile load failed."}));
}

// None of these calls may crash, even with a null writer; each failure shows only as a zero count
// or a line in the log.
TEST_F(LogLines, ConnectionCountWithoutNetworkOutputIsZeroAndLogged) {
  TASFWriter writer;
  EXPECT_EQ(GetConnectionCount(&writer), 0);
  EXPECT_EQ(GetConnectionCount(nullptr), 0);
  AddHeader(nullptr, "Title", "x");
  EXPECT_EQ(Lines(), QStringList({"Err - GetConnectionCount failed.", "Err - failed to get IWMClientConnections interface.",
                                  "Err - Failed to get IWMHeaderInfo3 interface."}));
}

TEST(WriterSetup, PlaceholderProfileFollowsStreamTypeAndFileNamesFollowModes) {
  TASFWriter writer;
  broadcast_settings s;
  s.BrodcastPort = 8080;
  s.MaxClients = 7;
  struct Case {
    std::uint8_t type;
    std::size_t streams;
  };
  // Type 0 gives two streams, the others one, including the unknown 9. The writer is reused, so
  // each round must replace the profile left by the round before.
  for (const Case c : {Case{0, 2}, Case{1, 1}, Case{2, 1}, Case{9, 1}}) {
    s.StreamType = c.type;
    SetUpASFWriter(writer, s, "/tmp/x.wmv");
    WMProfile p;
    writer.GetCurrentProfile(p);
    EXPECT_EQ(p.streams.size(), c.streams) << int(c.type);
  }
  EXPECT_EQ(writer.Port(), 8080);
  EXPECT_EQ(writer.MaxUsers(), 7);
  EXPECT_EQ(writer.FileName(), "/tmp/x.wmv");

  QTemporaryDir dir;
  const QString f = dir.path() + "/";
  // Single-digit parts show the zero padding: 9:30:05 becomes 093005.
  const QDateTime at(QDate(2024, 1, 15), QTime(9, 30, 5));
  // Mode 0 puts source name, date and time into the file name. Mode 1 uses a folder for the day
  // and leaves the source name out. Mode 2 returns the folder unchanged.
  EXPECT_EQ(MakeBroadcastFileName(f, 0, "MediaSource1", at), f + "MediaSource1_20240115_093005");
  EXPECT_EQ(MakeBroadcastFileName(f, 1, "MediaSource1", at), f + "2024-01-15/timeshift_09_30_05");
  // Making the mode 1 name also creates the day's folder on disk.
  EXPECT_TRUE(QDir(f + "2024-01-15").exists());
  EXPECT_EQ(MakeBroadcastFileName(f, 2, "MediaSource1", at), f);
}

}  // namespace
}  // namespace vantora
