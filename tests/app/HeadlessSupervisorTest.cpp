/*
 * Drives a HeadlessSupervisor against scripted sources and a clock the test turns by hand, so that
 * minutes of retry delay pass at once and with exact timing. A test fills the scripts, hands
 * pointers to its sources to Supervise and calls StartAll; after that the supervisor acts from
 * clock ticks. What it announces collects in said_, and its nothingLeft signal is counted in
 * nothingLeft_. The sources are declared before the supervisor in a test, so they outlive the
 * pointers it was given.
 */
#include <QHostInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <deque>

#include "app/HeadlessSupervisor.h"

namespace vantora::test {
namespace {

// A source whose starts answer from a script; once the script is used up
// every start succeeds.
class ScriptedSource final : public SupervisedSource {
 public:
  // The front entry answers the next start: nullopt is a success, a BroadcastFailure makes that
  // start fail with it.
  std::deque<std::optional<BroadcastFailure>> starts;
  // Counts failed starts as well as successful ones, so a retry shows here even when it changes
  // nothing else.
  int startCount = 0;
  bool broadcasting = false;
  // Independent of the script: a start can fail with a passing reason while the file is gone.
  bool fileGone = false;
  int port = 8080;
  int clientLimit = 5;
  int connections = 0;
  std::optional<QString> relay;
  std::optional<QString> rtmp;

  // Uses up one script entry per call and leaves broadcasting equal to the outcome. Tests also
  // clear broadcasting directly, which is how a file that has played to its end looks to the
  // supervisor.
  std::optional<BroadcastFailure> StartBroadcast() override {
    ++startCount;
    std::optional<BroadcastFailure> failure;
    // front() on an empty deque is undefined, so an exhausted script leaves failure empty, which
    // means success.
    if (!starts.empty()) {
      failure = starts.front();
      starts.pop_front();
    }
    broadcasting = !failure;
    return failure;
  }
  bool IsBroadcasting() const override { return broadcasting; }
  int ConnectionCount() override { return connections; }
  int Port() const override { return port; }
  int ClientLimit() const override { return clientLimit; }
  bool FileIsGone() const override { return fileGone; }
  std::optional<QString> RelayAddress() const override { return relay; }
  std::optional<QString> RtmpAddress() const override { return rtmp; }
};

// Time that passes only when the test turns it, ticking once a second.
class TurnedClock final : public SupervisorClock {
 public:
  qint64 NowMs() const override { return now_; }
  void StartTicking(std::function<void()> tick) override { tick_ = std::move(tick); }
  // The empty callback is also the state: Ticking reads it, and the loop in Seconds ends on it.
  void StopTicking() override { tick_ = nullptr; }
  bool Ticking() const { return static_cast<bool>(tick_); }
  // Tests for a callback before each second, because a tick can itself lead to StopTicking. The
  // seconds left over then do not pass and now_ stays where it was.
  void Seconds(int seconds) {
    for (int i = 0; i < seconds && tick_; ++i) {
      // Time moves before the callback runs, so NowMs read inside the tick already includes this
      // second; a wait of 2 s is over in the second tick, not the third.
      now_ += 1000;
      tick_();
    }
  }

 private:
  qint64 now_ = 0;
  std::function<void()> tick_;
};

BroadcastFailure Failure(bool retryCanHelp, const QString& reason) {
  BroadcastFailure failure;
  failure.retryCanHelp = retryCanHelp;
  failure.reason = reason;
  return failure;
}

class HeadlessSupervisorTest : public ::testing::Test {
 protected:
  // The supervisor keeps using clock_ and a callback that captures this fixture, so it must not
  // outlive the test body. The tests hold it in a local variable, which goes before the fixture
  // does.
  std::unique_ptr<HeadlessSupervisor> Supervise(HeadlessSupervisor::Sources sources) {
    auto supervisor = std::make_unique<HeadlessSupervisor>(std::move(sources), clock_,
                                                           [this](const QString& line) { said_ << line; });
    QObject::connect(supervisor.get(), &HeadlessSupervisor::nothingLeft, [this] { ++nothingLeft_; });
    return supervisor;
  }

  TurnedClock clock_;
  QStringList said_;
  // A count and not a flag, so that a signal sent twice would show.
  int nothingLeft_ = 0;
};

TEST_F(HeadlessSupervisorTest, AFailureThatMayPassIsRetriedWithADelayThatDoublesUpToAMinute) {
  ScriptedSource source;
  // StartAll uses up the first of the eight failures and the retries use the other seven.
  for (int i = 0; i < 8; ++i) source.starts.push_back(Failure(true, QStringLiteral("port 8080 is in use")));
  auto supervisor = Supervise({{1, &source}});
  ASSERT_TRUE(supervisor->StartAll()) << "a source waiting to try again keeps the run";

  QList<int> delays;
  QList<int> secondsBetweenStarts;
  // Already 1 here, from the start made by StartAll; the first gap is measured from that one.
  int last = source.startCount;
  int seconds = 0;
  // The counter restarts at each new start, so 1000 bounds a single gap and ends the loop if
  // retries stop coming.
  while (source.starts.size() > 0 && seconds < 1000) {
    clock_.Seconds(1);
    ++seconds;
    if (source.startCount != last) {
      secondsBetweenStarts << seconds;
      seconds = 0;
      last = source.startCount;
    }
  }
  // Cuts the number out of the text: "trying again in 2 s." leaves "2 s.", whose first word is 2.
  for (const QString& line : said_.filter(QStringLiteral("trying again in ")))
    delays << line.section(QStringLiteral("trying again in "), 1).section(QLatin1Char(' '), 0, 0).toInt();
  EXPECT_EQ(delays, QList<int>({2, 4, 8, 16, 32, 60, 60, 60}));
  // Seven gaps against eight announced delays: the eighth failure announces a wait of 60 s that
  // has not passed yet. The delay doubles from 2 to 32, and the next doubling, 64, is held at 60.
  EXPECT_EQ(secondsBetweenStarts, QList<int>({2, 4, 8, 16, 32, 60, 60})) << "each retry waits its announced delay";
  EXPECT_EQ(said_.first(), "Media Source 1 cannot broadcast now (port 8080 is in use); trying again in 2 s.");

  // Runs out that last wait. The script is empty now, so the ninth start succeeds.
  clock_.Seconds(60);
  EXPECT_TRUE(source.broadcasting);
  EXPECT_EQ(said_.filter(QStringLiteral("broadcasts again")), QStringList{"Media Source 1 broadcasts again."});
  EXPECT_EQ(said_.filter(QStringLiteral("is broadcasting: ")).size(), 1) << "addresses once, at the first success";
  EXPECT_EQ(nothingLeft_, 0);
}

TEST_F(HeadlessSupervisorTest, ASourceThatCannotBroadcastIsGivenUpWithItsReason) {
  struct Case {
    const char* name;
    std::optional<BroadcastFailure> failure;
    bool fileGone;
    QString said;
  };
  // In the second row the missing file outweighs both retryCanHelp and the given reason, which the
  // message leaves out. The third row has an empty reason, so the message points to the log.
  const Case cases[] = {
      {"failure that does not pass", Failure(false, QStringLiteral("no such device")), false,
       "Media Source 1 cannot broadcast: no such device; giving it up."},
      {"retry cannot bring back a file", Failure(true, QStringLiteral("port busy")), true,
       "Media Source 1 cannot broadcast: its file is gone."},
      {"failure without a reason", Failure(false, QString()), false,
       "Media Source 1 cannot broadcast; see the log above."},
  };
  for (const Case& c : cases) {
    // said_ and clock_ belong to the fixture and are shared by the rows, while source and
    // supervisor are new for each row.
    said_.clear();
    ScriptedSource source;
    source.starts.push_back(c.failure);
    source.fileGone = c.fileGone;
    auto supervisor = Supervise({{1, &source}});
    EXPECT_FALSE(supervisor->StartAll()) << c.name;
    EXPECT_EQ(said_, QStringList{c.said}) << c.name;
    EXPECT_FALSE(clock_.Ticking()) << c.name;
  }
}

TEST_F(HeadlessSupervisorTest, AnEndedFileStartsAgainAndTheRunEndsWhenNoSourceIsLeft) {
  ScriptedSource one, two;
  auto supervisor = Supervise({{1, &one}, {2, &two}});
  ASSERT_TRUE(supervisor->StartAll());
  // Source 1's file played to its end: it starts again.
  one.broadcasting = false;
  // One tick is enough: a source that ended without a failure starts again without a retry delay.
  clock_.Seconds(1);
  EXPECT_EQ(one.startCount, 2);
  EXPECT_TRUE(one.broadcasting);

  one.broadcasting = false;
  // Queued before the tick, because the restart in that tick takes it as its answer.
  one.starts.push_back(Failure(false, QStringLiteral("the file is no media file")));
  clock_.Seconds(1);
  EXPECT_EQ(nothingLeft_, 0) << "source 2 still broadcasts";
  two.broadcasting = false;
  two.starts.push_back(Failure(true, QStringLiteral("port busy")));
  // With the file gone, a failure that could otherwise be retried ends this source too, and it was
  // the last one.
  two.fileGone = true;
  clock_.Seconds(1);
  EXPECT_EQ(nothingLeft_, 1);
  EXPECT_FALSE(clock_.Ticking());
  // Only the two final lines matter here; the address lines of the first starts come before them.
  EXPECT_EQ(said_.mid(said_.size() - 2), QStringList({"Media Source 1 cannot broadcast: the file is no media file; "
                                                     "giving it up.",
                                                     "Media Source 2 cannot broadcast: its file is gone."}));
}

TEST_F(HeadlessSupervisorTest, AddressesNameThePlayersSchemesOnceAndThePushes) {
  ScriptedSource one, two, quiet;
  two.port = 8081;
  two.relay = QStringLiteral("http://icecast.example:8000/vantora-2.webm");
  two.rtmp = QStringLiteral("rtmp://live.example:1935/app");
  // A limit of 0 players means no network output, so this source gets one line and no player
  // addresses.
  quiet.clientLimit = 0;
  auto supervisor = Supervise({{1, &one}, {2, &two}, {3, &quiet}});
  ASSERT_TRUE(supervisor->StartAll());
  const QString host = QHostInfo::localHostName();
  EXPECT_EQ(said_, QStringList({
                       "Media Source 1 is broadcasting: http://127.0.0.1:8080/",
                       QStringLiteral("  players: http://%1:8080/ or mmsh://%1:8080/").arg(host),
                       QStringLiteral("  (Windows Media Player also accepts mms://%1:8080/)").arg(host),
                       "Media Source 2 is broadcasting: http://127.0.0.1:8081/",
                       QStringLiteral("  players: http://%1:8081/ or mmsh://%1:8081/").arg(host),
                       "  relayed to Icecast: http://icecast.example:8000/vantora-2.webm",
                       "  pushed over RTMP to: rtmp://live.example:1935/app",
                       "Media Source 3 is broadcasting: no network output",
                   }));
}

}  // namespace
}  // namespace vantora::test
