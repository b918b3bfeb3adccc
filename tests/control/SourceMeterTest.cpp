#include <gtest/gtest.h>

#include "control/SourceMeter.h"

namespace vantora {
namespace {

MeterReading At(qint64 ms, std::uint64_t streamed, std::vector<std::pair<std::string, std::uint64_t>> viewers,
                bool broadcasting = true, bool stalled = false) {
  MeterReading r;
  r.nowMs = ms;
  r.streamedBytes = streamed;
  r.encodedBuffers = streamed / 100;
  r.droppedPictures = streamed / 1000;
  r.viewerBytes = std::move(viewers);
  r.broadcasting = broadcasting;
  r.stalled = stalled;
  return r;
}

// A new writer counting from zero, a viewer leaving and one coming back
// under the same address never take a counter down.
TEST(SourceMeter, CountersOnlyGrowWhateverTheWriterAndTheViewersDo) {
  SourceMeter meter;
  meter.Take(At(0, 1000, {{"a@1", 500}}));
  meter.Take(At(1000, 3000, {{"a@1", 1500}, {"b@2", 200}}));
  EXPECT_EQ(meter.BytesIn(), 3000u);
  EXPECT_EQ(meter.BytesOut(), 1700u);
  meter.Take(At(2000, 0, {}, false));            // stopped: the writer is gone
  meter.Take(At(3000, 400, {{"a@9", 100}}));      // a new writer, a new viewer
  meter.Take(At(4000, 900, {{"a@9", 300}}, true, true));
  meter.Take(At(5000, 1200, {{"a@9", 350}}, true, true));
  meter.Take(At(6000, 1500, {{"a@9", 400}}));
  meter.Take(At(7000, 1800, {{"a@9", 500}}, true, true));
  EXPECT_EQ(meter.BytesIn(), 3000u + 1800u);
  EXPECT_EQ(meter.BytesOut(), 1700u + 500u);
  EXPECT_EQ(meter.EncodedBuffers(), 30u + 18u);
  EXPECT_EQ(meter.DroppedPictures(), 3u + 1u);
  EXPECT_EQ(meter.Restarts(), 1u);
  EXPECT_EQ(meter.Stalls(), 2u);
}

TEST(SourceMeter, RatesCoverTheLastTenSeconds) {
  SourceMeter meter;
  EXPECT_EQ(meter.BitrateIn(), 0);
  meter.Take(At(0, 0, {}));
  // 20 s at 1000 bytes a second in, then 10 s at 3000; 500 out throughout.
  std::uint64_t in = 0;
  for (int s = 1; s <= 30; ++s) {
    in += s <= 20 ? 1000 : 3000;
    meter.Take(At(s * 1000, in, {{"v@1", 500u * static_cast<std::uint64_t>(s)}}));
  }
  EXPECT_DOUBLE_EQ(meter.BitrateIn(), 3000 * 8.0);
  EXPECT_DOUBLE_EQ(meter.BitrateOut(), 500 * 8.0);
}

}  // namespace
}  // namespace vantora
