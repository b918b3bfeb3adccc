/*
 * Checks the slider's volume curve at its corners: 10000 at position 0, falling to 6000 at 148,
 * then straight to silence from 149 on.
 */
#include <gtest/gtest.h>

#include "source/VolumeLevel.h"

namespace vantora {
namespace {

TEST(VolumeLevel, LogarithmicLevelOfTheSliderPosition) {
  const struct {
    int position, level;
  } rows[] = {{0, 10000}, {70, 9449}, {75, 9398}, {148, 6000}, {149, 0}, {150, 0}};
  for (const auto& row : rows) EXPECT_EQ(VolumeLevelForPosition(row.position), row.level) << row.position;
}

}  // namespace
}  // namespace vantora
