/*
 * Feeds fixed processor statistics to the parser, then compares the parsed sample with later
 * counts to get a load in percent.
 */
#include <gtest/gtest.h>

#include "common/CpuLoad.h"

namespace vantora {
namespace {

TEST(CpuLoad, FirstProcessorLoadRoundedHalfToEven) {
  const QByteArray stat =
      "cpu  900 0 100 9000 0 0 0 0 0 0\n"
      "cpu0 100 10 40 800 50 0 0 0 0 0\n"
      "cpu1 1 1 1 1 1 1 1 1 1 1\n";
  const auto first = CpuLoadSampler::ParseFirstProcessor(stat);
  ASSERT_TRUE(first);
  // Busy is 100 + 10 + 40 = 150. The idle 800 and the waiting 50 count only in the total of 1000.
  EXPECT_EQ(first->busy, 150u);
  EXPECT_EQ(first->total, 1000u);

  // 13.5 % rounds to 14, 12.5 % to 12 and 37.5 % to 38: halves go to the even neighbour.
  const struct {
    quint64 busy, total;
    // Counts are cumulative, so the differences matter: 25 busy of 1000 is 2.5 %, which gives 2.
    int percent;
  } rows[] = {{150 + 27, 1000 + 200, 14}, {150 + 25, 1000 + 1000, 2}, {150 + 1, 1000 + 8, 12},
              {150 + 3, 1000 + 8, 38},     {150, 1000 + 100, 0},        {150 + 100, 1000 + 100, 100}};
  for (const auto& row : rows) {
    EXPECT_EQ(CpuLoadSampler::PercentBetween(*first, {row.busy, row.total}), row.percent)
        << row.busy << "/" << row.total;
  }
  // The summary line alone is not a processor line.
  EXPECT_FALSE(CpuLoadSampler::ParseFirstProcessor("cpu  1 2 3 4\n"));
}

TEST(CpuLoad, FirstSampleGivesNothing) {
  CpuLoadSampler sampler;
  // A load needs an earlier sample to subtract.
  EXPECT_FALSE(sampler.Sample());
}

}  // namespace
}  // namespace vantora
