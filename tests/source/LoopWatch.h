#pragma once

#include <QString>

#include <array>
#include <functional>

#include "support/DecodedTimeline.h"

namespace vantora::test {

// What a player connected before the first end of a looping broadcast
// decoded in each of the first three passes of the file (each pass less
// half a second at both ends, where the loop point's exact place varies).
struct LoopFigures {
  std::array<int, 3> frames{};
  std::array<int, 3> distinct{};
  QString errors;
  int loopsSeen = 0;
};

LoopFigures WatchLoops(const QString& url, DecodedTimeline::Kind kind, double clipSeconds,
                       const std::function<int()>& loops);

// The second and third passes decode as fully as the first, with moving
// pictures, no errors, and the file started over twice, not raced through.
void ExpectEveryPassDecodes(const LoopFigures& figures, DecodedTimeline::Kind kind);

}  // namespace vantora::test
