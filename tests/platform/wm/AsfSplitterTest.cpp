// The splitter of the live muxer's byte stream, fed real asfmux output (our
// WMV encoder, the WMA encoder, asfmux streamable=true) cut at every kind of
// buffer boundary.

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/GstHandles.h"
#include "platform/MediaPlatform.h"
#include "platform/wm/AsfGuids.h"
#include "platform/wm/AsfLiveHeader.h"
#include "platform/wm/AsfParse.h"
#include "platform/wm/AsfSplitter.h"
#include "platform/wm/WmvEncoder.h"

namespace vantora::wm {
namespace {

// Encodes short test pictures and tones in a real GStreamer pipeline, runs the muxed bytes through
// AsfSplitter and checks what its two callbacks deliver. Mux builds and drains the pipeline; Feed
// cuts the bytes into pieces for a new splitter and gathers the outcome in a Split. One test holds
// that outcome against the raw stream and the encoder's key frame count, the other compares twelve
// ways of cutting the same bytes with a feed in one piece. The suite setup must run before Mux,
// whose pipeline text names the WMV encoder registered there.
struct StreamCase {
  const char* name;
  bool audio;
  bool video;
  int keyframeInterval;  // frames
  int seconds;
  // Streams are numbered from 1 in the order requested: video is 2 behind audio and 1 alone, while
  // 0 means there is no video.
  int expectedVideoStream;  // audio is requested first, as the writer does
};

// What asfmux wrote, in the buffers it pushed, and how many key frames the
// encoder made.
struct Muxed {
  std::vector<std::string> buffers;
  // The buffers joined in order, so cutting at the sizes in `buffers` covers exactly these bytes.
  std::string bytes;
  int keyFrames = 0;
};

// GStreamer marks frames that depend on others as delta units, so a buffer without the flag is a
// key frame. This runs on a streaming thread while the test thread waits on the bus, hence the
// atomic counter.
GstPadProbeReturn CountKeyFrame(GstPad*, GstPadProbeInfo* info, gpointer counter) {
  if (!GST_BUFFER_FLAG_IS_SET(GST_PAD_PROBE_INFO_BUFFER(info), GST_BUFFER_FLAG_DELTA_UNIT))
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
  return GST_PAD_PROBE_OK;
}

Muxed Mux(const StreamCase& c) {
  constexpr int kFps = 25;
  // The sink ignores the clock, so four seconds of media need not take four seconds. With
  // wait-on-eos off, the end of stream reaches the bus while samples are still queued; otherwise
  // the sink would wait for them to be pulled, which happens only after that message.
  std::string description = "asfmux name=mux streamable=true ! appsink name=out sync=false wait-on-eos=false";
  // Whole buffers of 1024 samples: 4 s gives 4 * 44100 / 1024 = 172 after integer division,
  // slightly less than the 100 frames of video last.
  if (c.audio)
    description += " audiotestsrc num-buffers=" + std::to_string(c.seconds * 44100 / 1024) +
                   " samplesperbuffer=1024 ! capsfilter caps=\"audio/x-raw,rate=44100,channels=2\" ! audioconvert"
                   " ! avenc_wmav2 bitrate=64000 ! queue ! mux.audio_0";
  if (c.video)
    description += " videotestsrc num-buffers=" + std::to_string(c.seconds * kFps) +
                   " pattern=ball ! capsfilter caps=\"video/x-raw,format=I420,width=320,height=240,framerate=25/1\""
                   " ! " + kWmvEncoderElement + " name=enc bitrate=300000 keyframe-interval=" +
                   std::to_string(c.keyframeInterval) + " ! queue ! mux.video_0";
  GError* raw = nullptr;
  const auto pipeline = gst::ElementRef::Adopt(gst_parse_launch(description.c_str(), &raw));
  const gst::ErrorPtr error(raw);
  Muxed muxed;
  EXPECT_TRUE(pipeline && !error) << (error ? error->message : "no pipeline");
  // gst_parse_launch can return a partly built pipeline together with an error, so either sign
  // ends the run. The caller then sees empty bytes and stops at its own assertion.
  if (!pipeline || error) return muxed;

  std::atomic<int> keyFrames{0};
  gst::PadProbe probe;
  if (c.video) {
    const auto enc = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(pipeline.get()), "enc"));
    const auto src = gst::PadRef::Adopt(gst_element_get_static_pad(enc.get(), "src"));
    // The probe sits on the encoder's output, ahead of the muxer, so the count does not depend on
    // anything the ASF code reads. It has to be in place before the pipeline plays, or the first
    // key frame could be missed.
    probe = gst::PadProbe::Add(src.get(), GST_PAD_PROBE_TYPE_BUFFER, CountKeyFrame, &keyFrames);
  }
  const auto sink = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(pipeline.get()), "out"));
  EXPECT_NE(gst_element_set_state(pipeline.get(), GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
  const auto bus = gst::BusRef::Adopt(gst_element_get_bus(pipeline.get()));
  const gst::MessagePtr end(gst_bus_timed_pop_filtered(
      bus.get(), 60 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
  EXPECT_TRUE(end && GST_MESSAGE_TYPE(end.get()) == GST_MESSAGE_EOS) << "the muxing did not end cleanly";
  // With a zero timeout the pull returns null once the queue is empty, which ends the loop. The
  // samples must be taken before the pipeline goes to NULL, because stopping the sink drops what
  // it still holds.
  while (const gst::SamplePtr sample{gst_app_sink_try_pull_sample(GST_APP_SINK(sink.get()), 0)}) {
    GstBuffer* buffer = gst_sample_get_buffer(sample.get());
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) continue;
    muxed.buffers.emplace_back(reinterpret_cast<const char*>(map.data), map.size);
    gst_buffer_unmap(buffer, &map);
    muxed.bytes += muxed.buffers.back();
  }
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  probe.remove();
  muxed.keyFrames = keyFrames.load();
  return muxed;
}

struct Packet {
  std::string bytes;
  bool key;
  // Compares the key flag as well as the bytes, so a packet flagged differently counts as a
  // difference between two feeds.
  friend bool operator==(const Packet&, const Packet&) = default;
};

struct Split {
  // Counts the header callbacks; a second call would overwrite `header` and `info`, and this count
  // is what shows it.
  int headers = 0;
  std::string header;
  AsfHeaderInfo info;
  std::vector<Packet> packets;
};

// The title and description are looked up again in the rewritten header, as UTF-16.
const AsfContentDescription kTexts{QStringLiteral("Harbour cam"), QStringLiteral("Keldor"), {},
                                   QStringLiteral("Live")};

Split Feed(const std::string& bytes, const std::vector<std::size_t>& pieces) {
  Split split;
  AsfSplitter splitter(
      kTexts,
      [&](std::string header, const AsfHeaderInfo& info) {
        ++split.headers;
        split.header = std::move(header);
        split.info = info;
      },
      [&](std::string packet, bool key) { split.packets.push_back({std::move(packet), key}); });
  std::size_t at = 0;
  for (std::size_t piece : pieces) {
    // The last piece may ask for more than is left, so callers can pass the total to mean "the
    // rest": {header / 2, total} covers the stream in two calls. Pieces beyond the end become
    // empty feeds.
    piece = std::min(piece, bytes.size() - at);
    splitter.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, piece);
    at += piece;
  }
  EXPECT_EQ(at, bytes.size()) << "the chunking does not cover the stream";
  return split;
}

std::vector<std::size_t> Even(std::size_t total, std::size_t piece) {
  // Rounds the number of pieces up: 10 bytes in pieces of 3 give four pieces, the last of which
  // Feed trims to one byte.
  return std::vector<std::size_t>((total + piece - 1) / piece, piece);
}

// The header object's own size, where the data object starts.
std::size_t HeaderObjectSize(const std::string& bytes) {
  // An ASF object starts with a 16-byte GUID followed by its size as 8 little-endian bytes.
  return static_cast<std::size_t>(asf::Le(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 16, 8));
}

std::size_t Find(const std::string& haystack, const asf::Guid& guid) {
  return haystack.find(std::string(guid.begin(), guid.end()));
}

// Low byte first, as ASF stores text, without a byte order mark or terminator, so the result can
// be searched for inside a header: 'K' becomes 4B 00.
std::string Utf16(const QString& text) {
  std::string out;
  for (const QChar ch : text) {
    out.push_back(static_cast<char>(ch.unicode() & 0xFF));
    out.push_back(static_cast<char>(ch.unicode() >> 8));
  }
  return out;
}

class AsfSplitterOnMuxedStream : public ::testing::TestWithParam<StreamCase> {
 protected:
  static void SetUpTestSuite() {
    InitMediaPlatform();
    ASSERT_TRUE(RegisterWmvEncoder());
  }
};

TEST_P(AsfSplitterOnMuxedStream, OneLiveHeaderThenWholePacketsFlaggedWhereVideoKeyFramesStart) {
  const StreamCase& c = GetParam();
  const Muxed muxed = Mux(c);
  ASSERT_FALSE(muxed.bytes.empty());
  const Split split = Feed(muxed.bytes, {muxed.bytes.size()});

  ASSERT_EQ(split.headers, 1);
  EXPECT_EQ(split.info.videoStream, c.expectedVideoStream);
  ASSERT_GT(split.info.packetSize, 0u);
  // Every byte after the header is in exactly one whole packet.
  EXPECT_EQ(split.info.headerSize + split.packets.size() * split.info.packetSize, muxed.bytes.size());
  for (const Packet& p : split.packets) ASSERT_EQ(p.bytes.size(), split.info.packetSize);

  // The live header reads as a header of the same packets, announces a
  // broadcast that cannot be sought, no data size or count, and our texts.
  const auto live = ParseAsfHeader(reinterpret_cast<const std::uint8_t*>(split.header.data()), split.header.size());
  ASSERT_TRUE(live);
  EXPECT_EQ(live->headerSize, split.header.size());
  EXPECT_EQ(live->packetSize, split.info.packetSize);
  EXPECT_EQ(live->videoStream, split.info.videoStream);
  const auto* h = reinterpret_cast<const std::uint8_t*>(split.header.data());
  const std::size_t fileProperties = Find(split.header, asf::kFileProperties);
  ASSERT_NE(fileProperties, std::string::npos);
  // The flags lie 88 bytes into the file properties object: bit 0 marks a broadcast, bit 1 a
  // seekable file.
  const auto flags = asf::Le(h + fileProperties + 88, 4);
  EXPECT_EQ(flags & 0x1, 0x1u) << "broadcast";
  EXPECT_EQ(flags & 0x2, 0x0u) << "seekable";
  const std::size_t data = HeaderObjectSize(split.header);
  ASSERT_TRUE(asf::IsGuid(h + data, asf::kDataObject));
  // In the data object the size follows the GUID at 16, and the packet count follows a further
  // 16-byte file id at 40.
  EXPECT_EQ(asf::Le(h + data + 16, 8), 0u);
  EXPECT_EQ(asf::Le(h + data + 40, 8), 0u);
  EXPECT_NE(split.header.find(Utf16(kTexts.title)), std::string::npos);
  EXPECT_NE(split.header.find(Utf16(kTexts.description)), std::string::npos);

  // Each key frame the encoder made starts in one packet, and only those
  // packets are flagged; without video a player may join at any packet.
  const auto flagged = std::count_if(split.packets.begin(), split.packets.end(), [](const Packet& p) { return p.key; });
  if (c.video) {
    EXPECT_EQ(flagged, muxed.keyFrames);
    // Guards against both counts being zero: 4 s at 25 frames with an interval of 13 needs at
    // least 100 / 13 = 7 key frames. The encoder may add more.
    EXPECT_GE(muxed.keyFrames, c.seconds * 25 / c.keyframeInterval);
  } else {
    EXPECT_EQ(flagged, static_cast<long>(split.packets.size()));
  }
}

TEST_P(AsfSplitterOnMuxedStream, TheSameHeaderAndPacketsWhereverTheBuffersEnd) {
  const Muxed muxed = Mux(GetParam());
  ASSERT_FALSE(muxed.bytes.empty());
  const Split whole = Feed(muxed.bytes, {muxed.bytes.size()});
  ASSERT_EQ(whole.headers, 1);
  const std::size_t total = muxed.bytes.size();
  const std::size_t header = whole.info.headerSize;
  const std::size_t object = HeaderObjectSize(muxed.bytes);
  const std::size_t packet = whole.info.packetSize;

  std::vector<std::size_t> asMuxed;
  for (const std::string& b : muxed.buffers) asMuxed.push_back(b.size());
  std::vector<std::size_t> uneven;
  // A fixed seed gives the same cuts on each run for the same stream. Pieces range from 1 byte to
  // two packets, so a feed may complete no packet or more than one. The shift drops the
  // generator's low bits, which repeat after short cycles.
  for (std::uint32_t seed = 7, at = 0; at < total;) {
    seed = seed * 1103515245u + 12345u;
    uneven.push_back(1 + (seed >> 8) % (2 * packet));
    at += uneven.back();
  }
  struct Chunking {
    const char* name;
    std::vector<std::size_t> pieces;
  };
  // The cuts fall around three borders: the end of the header object, the end of the data object's
  // start (`header`), and the packet ends. Sizes one off a packet move the cut by a byte per
  // packet, so it wanders through the packets.
  const Chunking chunkings[] = {
      {"as the muxer pushed them", asMuxed},
      {"one byte at a time", Even(total, 1)},
      {"seven bytes at a time", Even(total, 7)},
      {"header cut in half", {header / 2, total}},
      {"header object without the data object's start", {object, total}},
      {"data object's start cut", {object + 10, total}},
      {"one byte short of the header", {header - 1, total}},
      {"header and one byte of the first packet", {header + 1, total}},
      {"header, then a packet and a byte", {header, packet + 1, total}},
      {"pieces one byte short of a packet", Even(total, packet - 1)},
      {"pieces one byte over a packet", Even(total, packet + 1)},
      {"uneven pieces", uneven},
  };
  for (const Chunking& chunking : chunkings) {
    SCOPED_TRACE(chunking.name);
    const Split split = Feed(muxed.bytes, chunking.pieces);
    EXPECT_EQ(split.headers, 1);
    EXPECT_EQ(split.header, whole.header);
    EXPECT_EQ(split.info.headerSize, whole.info.headerSize);
    EXPECT_EQ(split.info.packetSize, whole.info.packetSize);
    EXPECT_EQ(split.info.videoStream, whole.info.videoStream);
    EXPECT_TRUE(split.packets == whole.packets);
  }
}

// SoundOnly can leave the interval at 0 because the tests divide by it only when there is video.
const StreamCase kStreams[] = {
    {"SoundAndPictures", true, true, 13, 4, 2},
    {"PicturesOnly", false, true, 25, 4, 1},
    {"SoundOnly", true, false, 0, 3, 0},
};

INSTANTIATE_TEST_SUITE_P(Streams, AsfSplitterOnMuxedStream, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vantora::wm
