/*
 * Follows a looping broadcast with one player through three passes of its file and judges what was
 * decoded. WatchLoops waits, then counts frames for each pass; ExpectEveryPassDecodes compares the
 * later passes with the first, so no fixed frame rate is assumed.
 */
#include "LoopWatch.h"

#include <gtest/gtest.h>

#include "support/WaitFor.h"

namespace vantora::test {

LoopFigures WatchLoops(const QString& url, DecodedTimeline::Kind kind, double clipSeconds,
                       const std::function<int()>& loops) {
  DecodedTimeline player(url, kind);
  // The end of the last counted window: for a 6 second clip 17.5 seconds, with 37.5 allowed to get
  // there. A player that quits ends the wait early.
  const double end = 3 * clipSeconds - 0.5;
  WaitFor([&] { return player.Latest() >= end || !player.Playing(); },
          std::chrono::milliseconds(static_cast<int>(end * 1000) + 20000));
  LoopFigures figures;
  for (int pass = 0; pass < 3; ++pass) {
    // For a 2 second clip the windows are 0.5 to 1.5, 2.5 to 3.5 and 4.5 to 5.5.
    figures.frames[pass] = player.Count(pass * clipSeconds + 0.5, (pass + 1) * clipSeconds - 0.5);
    figures.distinct[pass] = player.Distinct(pass * clipSeconds + 0.5, (pass + 1) * clipSeconds - 0.5);
  }
  figures.errors = player.Errors();
  figures.loopsSeen = loops();
  return figures;
}

void ExpectEveryPassDecodes(const LoopFigures& figures, DecodedTimeline::Kind kind) {
  EXPECT_GT(figures.frames[0], 0);
  for (int pass = 1; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_GE(figures.frames[pass], figures.frames[0] * 9 / 10) << "frames decoded after loop point " << pass;
    if (kind == DecodedTimeline::Kind::Video) {
      EXPECT_GE(figures.distinct[pass], figures.frames[pass] / 2) << "the pictures after loop point " << pass << " move";
    }
  }
  EXPECT_TRUE(figures.errors.isEmpty()) << figures.errors.toStdString();
  EXPECT_GE(figures.loopsSeen, 2);
  // A third loop may already have happened by the time the count is read, just after the last
  // window.
  EXPECT_LE(figures.loopsSeen, 3) << "the file is played at its own speed";
}

}  // namespace vantora::test
