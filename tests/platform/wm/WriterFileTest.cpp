// The writer's encoding and its file sink, checked with ffprobe/ffmpeg.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include "WriterHarness.h"
#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "support/WaitFor.h"
#include "platform/wm/CodecInfo.h"

namespace vantora::test {
namespace {

// Gives the first stream of the wanted type, or an empty object when the file has none. Fields
// read from an empty object come out as empty strings and zeros, so a missing stream shows up as
// failed comparisons in the caller.
QJsonObject StreamOf(const QJsonObject& probe, const QString& type) {
  for (const auto& s : probe["streams"].toArray())
    if (s.toObject()["codec_type"].toString() == type) return s.toObject();
  return {};
}

// The bytes of one stream's packets over the file's duration, in kbit/s.
double StreamKbps(const QString& file, const char* selector) {
  // ffprobe prints packet fields in its own order, not in the order they are asked for, so the
  // loop below reads the time from column 0 and the size from column 1.
  const QString out = RunTool("ffprobe", {"-v", "error", "-select_streams", selector, "-show_entries",
                                          "packet=size,pts_time", "-of", "csv=p=0", file});
  // A negative first means that no packet has been seen yet. The span runs from the first packet's
  // time to the last one's, so the last packet's own duration is left out: 1500 pictures at 25 fps
  // span 59.96 s, which raises the result by less than 0.1 %.
  double bytes = 0, first = -1, last = 0;
  for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
    const QStringList f = line.split(',');
    if (f.size() < 2) continue;
    const double t = f[0].toDouble();
    if (first < 0) first = t;
    last = t;
    bytes += f[1].toDouble();
  }
  // No packets, or a single one, give a span of zero; the result is then 0 instead of a division
  // by zero.
  return last > first ? bytes * 8 / 1000 / (last - first) : 0;
}

TEST(WriterFile, SavedBroadcastIsCompleteWithCodecsAttributesAndDuration) {
  QTemporaryDir dir;
  const QString file = dir.filePath("MediaSource1.wmv");
  WriterHarness h;
  TASFWriter& w = h.Writer();
  w.SetFileName(file);
  ASSERT_EQ(wm::WriterBin::Join(w, h.Graph()), hr::S_OK);
  // No port was set before the join, so the writer has only its file to write to.
  EXPECT_FALSE(w.HasNetworkSink());
  ASSERT_EQ(w.ConfigureFilterUsingProfile(TestProfile(320, 240, 25, 404, "96 kbps, 44 kHz, stereo CBR")), hr::S_OK);
  EXPECT_EQ(w.AddAttribute(0, "Title", QString::fromUtf8("Évening news")), hr::S_OK);
  EXPECT_EQ(w.AddAttribute(0, "Author", "Studio 4"), hr::S_OK);
  EXPECT_EQ(w.AddAttribute(0, "Copyright", "(c) 2026 Keldor"), hr::S_OK);
  EXPECT_EQ(w.AddAttribute(0, "Description", "Live from the hall"), hr::S_OK);
  // The source pictures are 640x480 while the profile asks for 320x240, so the size checks below
  // also show that the writer scales its input.
  h.AddSources({.seconds = 8, .width = 640, .height = 480});
  ASSERT_TRUE(h.Play());
  ASSERT_TRUE(h.WaitForEos(60));
  // The pipeline is taken down before ffprobe opens the file, so what is probed is the finished
  // file and not one still being written.
  h.Stop();

  const QJsonObject probe = Probe(file);
  const QJsonObject video = StreamOf(probe, "video");
  const QJsonObject audio = StreamOf(probe, "audio");
  EXPECT_EQ(video["codec_name"].toString(), "wmv2");
  EXPECT_EQ(video["width"].toInt(), 320);
  EXPECT_EQ(video["height"].toInt(), 240);
  EXPECT_EQ(video["avg_frame_rate"].toString(), "25/1");
  EXPECT_EQ(audio["codec_name"].toString(), "wmav2");
  EXPECT_EQ(audio["sample_rate"].toString(), "44100");
  EXPECT_EQ(audio["channels"].toInt(), 2);
  const QJsonObject tags = probe["format"].toObject()["tags"].toObject();
  // ffprobe has its own names for some attributes: what was added as Author is read back as
  // artist, and Description as Comment. The accented title checks that text outside ASCII survives
  // the way into the file and back.
  EXPECT_EQ(tags["Title"].toString(), QString::fromUtf8("Évening news"));
  EXPECT_EQ(tags["artist"].toString(), "Studio 4");
  EXPECT_EQ(tags["Copyright"].toString(), "(c) 2026 Keldor");
  EXPECT_EQ(tags["Comment"].toString(), "Live from the hall");
  EXPECT_NEAR(probe["format"].toObject()["duration"].toString().toDouble(), 8.0, 0.3);

  // Plays to its end and seeks (the index is there).
  const QString frames = RunTool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                                             "stream=nb_read_frames", "-of", "csv=p=0", file});
  // 8 s at 25 fps make 200 pictures; two either way are allowed for the start and the end of the
  // stream.
  EXPECT_NEAR(frames.trimmed().toInt(), 200, 2);
  QProcess seek;
  // Decodes one picture from 6 s into the 8 s file and throws it away; the exit code is the only
  // result looked at.
  seek.start("ffmpeg", {"-v", "error", "-ss", "6", "-i", file, "-frames:v", "1", "-f", "null", "-"});
  ASSERT_TRUE(seek.waitForFinished(30000));
  EXPECT_EQ(seek.exitCode(), 0);
}

// What is on disk at any moment of a broadcast (a killed program leaves it
// so) plays.
TEST(WriterFile, AFileCutOffMidwayStillPlays) {
  QTemporaryDir dir;
  const QString file = dir.filePath("cut.wmv");
  WriterHarness h;
  h.Writer().SetFileName(file);
  ASSERT_EQ(wm::WriterBin::Join(h.Writer(), h.Graph()), hr::S_OK);
  // With seconds left at 0 the sources have no end, so the file is certain to be still growing
  // when it is copied below.
  h.AddSources({.live = true});
  ASSERT_TRUE(h.Play());
  ASSERT_TRUE(WaitFor([&] { return QFileInfo(file).size() > 150000; }, std::chrono::seconds(20)));
  const QString copy = dir.filePath("copy.wmv");
  // The copy is taken before Stop, while the writer is still running, so it holds only what had
  // reached the disk by then and none of what is written at the end.
  ASSERT_TRUE(QFile::copy(file, copy));
  h.Stop();
  const QString frames = RunTool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                                             "stream=nb_read_frames", "-of", "csv=p=0", copy});
  // More than 25 pictures is over a second of the 25 fps source, so it is not enough for the
  // header and a first key frame to be readable.
  EXPECT_GT(frames.trimmed().toInt(), 25);
}

TEST(WriterFile, EveryVideoCodecEncodes) {
  // Pairs each video codec index with the name ffprobe gives for the stream it produces.
  for (auto [codec, name] : {std::pair{0, "wmv2"}, std::pair{1, "wmv1"}}) {
    QTemporaryDir dir;
    const QString file = dir.filePath("v.wmv");
    WriterHarness h;
    h.Writer().SetFileName(file);
    ASSERT_EQ(wm::WriterBin::Join(h.Writer(), h.Graph()), hr::S_OK);
    WMProfile p = TestProfile(176, 144, 15, 128, {}, true, false);
    // TestProfile fills in video codec 0, so the index is replaced afterwards. Element 0 is the
    // video stream only because audio is switched off; with both, TestProfile puts the audio
    // first.
    p.streams[0].mediaType.codecIndex = codec;
    ASSERT_EQ(h.Writer().ConfigureFilterUsingProfile(p), hr::S_OK);
    // The source keeps its default 320x240 at 25 fps, so the writer has to change both size and
    // rate to reach the 176x144 at 15 fps checked below.
    h.AddSources({.seconds = 2, .audio = false});
    ASSERT_TRUE(h.Play());
    ASSERT_TRUE(h.WaitForEos(30));
    h.Stop();
    const QJsonObject v = StreamOf(Probe(file), "video");
    EXPECT_EQ(v["codec_name"].toString(), name);
    EXPECT_EQ(v["width"].toInt(), 176);
    EXPECT_EQ(v["avg_frame_rate"].toString(), "15/1");
  }
}

TEST(WriterFile, RemovedFileSinkWritesNothingWhileTheNetworkRuns) {
  QTemporaryDir dir;
  const QString file = dir.filePath("vtr_temp.asf");
  WriterHarness h;
  TASFWriter& w = h.Writer();
  w.SetFileName(file);
  w.SetPort(FreePort());
  w.SetMaxUsers(5);
  ASSERT_EQ(wm::WriterBin::Join(w, h.Graph()), hr::S_OK);
  // Index 0 is the file sink, and it is removed after the join but before anything runs. The
  // second call must fail, since the file sink is already gone and the network sink has to stay.
  EXPECT_EQ(w.RemoveSink(0), hr::S_OK);
  EXPECT_NE(w.RemoveSink(0), hr::S_OK);
  h.AddSources({.seconds = 2});
  ASSERT_TRUE(h.Play());
  ASSERT_TRUE(h.WaitForEos(30));
  h.Stop();
  EXPECT_FALSE(QFile::exists(file));
}

// Inputs whose segments disagree (a seek on one of them) neither stall the
// muxer nor shift the streams apart.
TEST(WriterFile, InputsWithDisagreeingSegmentsStillMux) {
  QTemporaryDir dir;
  const QString file = dir.filePath("seeked.wmv");
  WriterHarness h;
  h.Writer().SetFileName(file);
  ASSERT_EQ(wm::WriterBin::Join(h.Writer(), h.Graph()), hr::S_OK);
  h.AddSources({.seconds = 20});
  // The order matters: pausing lets the sources deliver their first data, the seek then moves the
  // video source alone, and only after that does the graph run. The video's time stamps start at
  // 10 s while the audio's start at 0.
  ASSERT_TRUE(h.Pause());
  ASSERT_TRUE(h.SeekVideoSourceAlone(10));
  ASSERT_TRUE(h.Play());
  ASSERT_TRUE(h.WaitForEos(60));
  h.Stop();
  const QJsonObject probe = Probe(file);
  EXPECT_NEAR(StreamOf(probe, "video")["start_time"].toString().toDouble(),
              StreamOf(probe, "audio")["start_time"].toString().toDouble(), 0.2);
  // Each source is limited to 20 s of buffers. If the 10 s offset were carried into the file, the
  // video would end well past 21 s.
  EXPECT_LT(probe["format"].toObject()["duration"].toString().toDouble(), 21);
}

// A muxer that waits for a stream that never comes is reported.
TEST(WriterFile, AStalledMuxerIsLogged) {
  QTemporaryDir dir;
  SetProgramFolder(dir.path() + "/");
  SetLogEnabled(true);
  WriterHarness h;
  h.Writer().SetFileName(dir.filePath("stall.wmv"));
  ASSERT_EQ(wm::WriterBin::Join(h.Writer(), h.Graph()), hr::S_OK);
  // Audio is left out here so that the writer's "audio" pad stays free for the source linked by
  // hand below.
  h.AddSources({.live = true, .audio = false});
  // A sound input that is joined but never delivers: the muxer waits for it.
  // (An input left unjoined would be filled with silence.)
  GstElement* mute = gst_element_factory_make("audiotestsrc", nullptr);
  ASSERT_TRUE(mute);
  g_object_set(mute, "num-buffers", 0, nullptr);
  // The bin takes over the new element, so it is not released here.
  ASSERT_TRUE(gst_bin_add(h.Graph(), mute));
  ASSERT_TRUE(gst_element_link_pads(mute, "src", wm::WriterBin::Element(h.Writer()).get(), "audio"));
  ASSERT_TRUE(h.Play());
  // Opens the log afresh on each poll; a log file that cannot be opened yet counts as not logged,
  // and the wait goes on.
  const auto logged = [] {
    QFile log(LogFilePath());
    return log.open(QIODevice::ReadOnly) &&
           log.readAll().contains("Err - ASF writer stalled: no muxed data for 5 s although the encoders delivered.");
  };
  // The message comes only after 5 s without muxed data, so the limit leaves 10 s for starting up
  // and for a slow machine.
  EXPECT_TRUE(WaitFor(logged, std::chrono::seconds(15)));
  SetLogEnabled(false);
}

// The rate control holds the configured video rate on a busy picture; frame
// sizes and rates as the presets pair them.
TEST(WriterFile, VideoRateFollowsSettingOverAMinute) {
  struct Case {
    int kbps, width, height, fps;
  };
  for (const Case c : {Case{100, 160, 120, 15}, Case{404, 320, 240, 25}, Case{1372, 640, 480, 25}}) {
    SCOPED_TRACE(c.kbps);
    QTemporaryDir dir;
    const QString file = dir.filePath("rate.wmv");
    WriterHarness h;
    TASFWriter& w = h.Writer();
    w.SetProfile(WMSystemProfile::V80_288VideoOnly);
    w.SetFileName(file);
    ASSERT_EQ(wm::WriterBin::Join(w, h.Graph()), hr::S_OK);
    ASSERT_EQ(w.ConfigureFilterUsingProfile(TestProfile(c.width, c.height, c.fps, c.kbps, {}, true, false)),
              hr::S_OK);
    h.AddSources({.seconds = 60, .width = c.width, .height = c.height, .fps = c.fps, .audio = false});
    ASSERT_TRUE(h.Play());
    ASSERT_TRUE(h.WaitForEos(120));
    h.Stop();
    const double kbps = StreamKbps(file, "v");
    // TestProfile multiplies the kbit/s by 1001, hence the factor 1.001: for 404 the target is
    // 404.404 kbit/s and the allowed band is 60.6 either way, about 343.8 to 465.0.
    EXPECT_NEAR(kbps, c.kbps * 1.001, c.kbps * 0.15) << kbps;
  }
}

// Every listed audio format really encodes as described.
TEST(WriterFile, EveryAudioFormatEncodes) {
  WMCodecInfo info;
  ASSERT_EQ(WMCreateProfileManager(info), hr::S_OK);
  int codecs = 0;
  info.GetCodecInfoCount(WMStreamType::Audio, codecs);
  // Indexed by the codec number of the outer loop, so this list must have a name for each audio
  // codec the catalogue reports, in the same order.
  const char* names[] = {"wmav2", "wmav1"};
  for (int codec = 0; codec < codecs; ++codec) {
    int formats = 0;
    info.GetCodecFormatCount(WMStreamType::Audio, codec, formats);
    for (int f = 0; f < formats; ++f) {
      QString desc;
      info.GetCodecFormatDesc(WMStreamType::Audio, codec, f, desc);
      SCOPED_TRACE(desc.toStdString() + " codec " + std::to_string(codec));
      // The profile is put together by hand because TestProfile takes its audio format from codec
      // 0 only.
      WMProfile p;
      WMStreamConfig s;
      s.type = WMStreamType::Audio;
      ASSERT_EQ(info.GetCodecFormat(WMStreamType::Audio, codec, f, s.mediaType), hr::S_OK);
      p.streams.push_back(s);
      QTemporaryDir dir;
      const QString file = dir.filePath("a.wma");
      WriterHarness h;
      h.Writer().SetFileName(file);
      ASSERT_EQ(wm::WriterBin::Join(h.Writer(), h.Graph()), hr::S_OK);
      ASSERT_EQ(h.Writer().ConfigureFilterUsingProfile(p), hr::S_OK);
      h.AddSources({.seconds = 1, .video = false});
      ASSERT_TRUE(h.Play());
      ASSERT_TRUE(h.WaitForEos(30));
      h.Stop();
      const QJsonObject a = StreamOf(Probe(file), "audio");
      EXPECT_EQ(a["codec_name"].toString(), names[codec]);
      // The source delivers 44100 Hz throughout, so for a format with another rate this also
      // checks that the writer resamples.
      EXPECT_EQ(a["sample_rate"].toString().toInt(), s.mediaType.sampleRate);
      EXPECT_EQ(a["channels"].toInt(), s.mediaType.channels);
      EXPECT_EQ(a["bit_rate"].toString().toUInt(), s.mediaType.audioBitrate);
      // The division drops the remainder, so a rate anywhere from 96000 to 96999 bit/s must be
      // described as "96 kbps, ".
      EXPECT_TRUE(desc.startsWith(QString::number(s.mediaType.audioBitrate / 1000) + " kbps, "));
    }
  }
}

}  // namespace
}  // namespace vantora::test
