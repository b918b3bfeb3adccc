/*
 * Runs the relay against a local Icecast server and a live WebM feed, and checks the states it
 * passes through. The feed pushes header and data into the relay, the relay sends them to the
 * server's mount, and a probe reads the mount back as a listener would. Meanwhile the relay
 * reports each state to a log that the tests poll with time limits, since connecting, failing and
 * retrying take their own time.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "WebmTestFeed.h"
#include "platform/relay/IcecastRelay.h"
#include "support/FreePort.h"
#include "support/IcecastServer.h"
#include "support/StreamProbe.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

using relay::IcecastRelay;
using relay::IcecastTarget;
using relay::RelayState;
using relay::RelayStatus;

const QString kMount = QStringLiteral("/vantora-1.webm");

// Every state the relay reported, in order.
class StateLog {
 public:
  // The callback holds a bare pointer to this log, so the log must outlive the relay that calls
  // it. The lock allows reports to arrive while the test thread is reading.
  IcecastRelay::StatusCallback Callback() {
    return [this](const RelayStatus& s) {
      std::lock_guard lock(mutex_);
      seen_.push_back(s);
    };
  }
  std::vector<RelayStatus> Seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  bool Reached(RelayState state, int minAttempt = 1) const {
    for (const RelayStatus& s : Seen()) {
      // Looks through the whole history, so a state that was passed between two polls still
      // counts.
      if (s.state == state && s.attempt >= minAttempt) return true;
    }
    return false;
  }
  RelayState Last() const {
    const auto seen = Seen();
    // Stopped also stands for no report yet, so waiting for another state does not end early.
    return seen.empty() ? RelayState::Stopped : seen.back().state;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RelayStatus> seen_;
};

IcecastTarget TargetFor(int port, const QString& password) {
  IcecastTarget t;
  t.host = "127.0.0.1";
  t.port = port;
  t.mount = kMount.toStdString();
  t.password = password.toStdString();
  t.name = "Relay test";
  return t;
}

// A relay fed by a live test stream.
struct FedRelay {
  FedRelay(int port, const QString& password)
      : relay(TargetFor(port, password), log.Callback()),
        feed(320, 240, [this](std::string h) { relay.PushHeader(std::move(h)); },
             [this](std::string d, bool key) { relay.PushData(std::move(d), key); }) {}
  // The order matters: members are destroyed from last to first, so the feed stops pushing before
  // the relay goes, and the relay stops reporting before the log goes.
  StateLog log;
  IcecastRelay relay;
  WebmTestFeed feed;
};

TEST(IcecastRelay, ListenersOfTheMountDecodeTheRelayedStream) {
  IcecastServer server;
  ASSERT_TRUE(server.Start());
  FedRelay r(server.Port(), server.Password());
  ASSERT_TRUE(r.feed.Start());
  ASSERT_TRUE(WaitFor([&] { return r.log.Last() == RelayState::Live; }, std::chrono::seconds(15)));
  const QJsonObject probe = Probe(server.Url(kMount));
  EXPECT_EQ(StreamOfType(probe, "video")["codec_name"].toString(), "vp8");
  EXPECT_EQ(StreamOfType(probe, "video")["width"].toInt(), 320);
  EXPECT_EQ(StreamOfType(probe, "audio")["codec_name"].toString(), "opus");
}

TEST(IcecastRelay, ResumesByItselfWhenTheServerComesBack) {
  IcecastServer server;
  ASSERT_TRUE(server.Start());
  FedRelay r(server.Port(), server.Password());
  ASSERT_TRUE(r.feed.Start());
  ASSERT_TRUE(WaitFor([&] { return r.log.Last() == RelayState::Live; }, std::chrono::seconds(15)));
  server.Stop();
  // Down long enough for a retry to fail as well.
  ASSERT_TRUE(WaitFor([&] { return r.log.Reached(RelayState::Reconnecting, 2); }, std::chrono::seconds(20)));
  // Read while the server is still down, so the wait below covers the delay then running: for
  // attempt 2 that is 4 + 10 = 14 seconds.
  const int attempt = r.relay.Status().attempt;
  ASSERT_TRUE(server.Start());
  EXPECT_TRUE(WaitFor([&] { return r.relay.Status().state == RelayState::Live; },
                      IcecastRelay::RetryDelay(attempt) + std::chrono::seconds(10)));
  EXPECT_EQ(StreamOfType(Probe(server.Url(kMount)), "video")["codec_name"].toString(), "vp8");
}

TEST(IcecastRelay, AWrongPasswordIsToldOnceAndNeverRetried) {
  IcecastServer server;
  ASSERT_TRUE(server.Start());
  FedRelay r(server.Port(), QStringLiteral("not-the-password"));
  ASSERT_TRUE(r.feed.Start());
  ASSERT_TRUE(WaitFor([&] { return r.log.Last() == RelayState::Refused; }, std::chrono::seconds(15)));
  // Longer than the first retry delay: nothing more happens.
  EXPECT_FALSE(WaitFor([&] { return r.log.Seen().size() > 2; }, IcecastRelay::RetryDelay(1) + std::chrono::seconds(1)));
  const auto seen = r.log.Seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].state, RelayState::Connecting);
  EXPECT_FALSE(server.HasSource(kMount));
}

TEST(IcecastRelay, AnUnreachableServerIsRetriedWithAGrowingDelay) {
  FedRelay r(FreePort(), QStringLiteral("x"));
  ASSERT_TRUE(r.feed.Start());
  EXPECT_TRUE(WaitFor([&] { return r.log.Reached(RelayState::Reconnecting, 2); }, std::chrono::seconds(15)));
  EXPECT_NE(r.log.Last(), RelayState::Live);

  // The delay doubles from 2 seconds and is capped at 30: attempt 5 would give 32, and attempt 9
  // stays at the cap too.
  const std::vector<std::pair<int, int>> delays{{1, 2}, {2, 4}, {3, 8}, {4, 16}, {5, 30}, {9, 30}};
  for (const auto& [attempt, seconds] : delays) {
    EXPECT_EQ(IcecastRelay::RetryDelay(attempt).count(), seconds) << attempt;
  }
}

}  // namespace
}  // namespace vantora::test
