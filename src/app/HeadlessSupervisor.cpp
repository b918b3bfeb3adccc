/*
 * Keeps a numbered set of sources broadcasting by polling them on a clock tick. Every source has a
 * Watch record: Start moves it between broadcasting, waiting for a retry and given up, and Tick
 * reads it to decide whether to start the source, wait or count its clients. StartAll has to come
 * first, since it creates the records Tick walks through and starts the clock. When all records
 * are given up, ticking ends and nothingLeft is emitted.
 */
#include "app/HeadlessSupervisor.h"

#include <QHostInfo>

#include <algorithm>

#include "common/Log.h"

namespace vantora {
namespace {

constexpr int kFirstRetrySeconds = 2;
constexpr int kLongestRetrySeconds = 60;

bool HasNetworkOutput(const SupervisedSource& source) { return source.Port() > 0 && source.ClientLimit() > 0; }

}  // namespace

HeadlessSupervisor::HeadlessSupervisor(Sources sources, SupervisorClock& clock, Say say)
    : sources_(std::move(sources)), clock_(clock), say_(std::move(say)) {}

bool HeadlessSupervisor::StartAll() {
  // The single results are ignored on purpose: one source that fails must not keep the others from
  // starting, and Alive() sums up the outcome.
  for (const auto& [n, source] : sources_) Start(n);
  if (!Alive()) return false;
  clock_.StartTicking([this] { Tick(); });
  return true;
}

void HeadlessSupervisor::Stop() { clock_.StopTicking(); }

void HeadlessSupervisor::Hold(int n, bool held) {
  // Checked before watch_[n], which would create a record for an unknown number. Such a record
  // would count as alive, and Tick would fail to find its source.
  if (!sources_.count(n)) return;
  Watch& w = watch_[n];
  w.held = held;
  // Both directions wipe the retry state, so a released source, even one given up before, is tried
  // at the next tick while the clock runs.
  w.retryDelaySeconds = 0;
  w.givenUp = false;
}

bool HeadlessSupervisor::Alive() const {
  // False for an empty set, so a session without sources does not start the clock. A held source
  // still counts as alive, so stopping all broadcasts by hand does not end the run.
  return std::any_of(watch_.begin(), watch_.end(), [](const auto& w) { return !w.second.givenUp; });
}

bool HeadlessSupervisor::Start(int n) {
  Watch& w = watch_[n];
  SupervisedSource& source = *sources_.at(n);
  const std::optional<BroadcastFailure> failure = source.StartBroadcast();
  // A start that reports no failure but leaves the source not broadcasting does not count as
  // success; it falls through and is given up.
  if (!failure && source.IsBroadcasting()) {
    // The delay is nonzero here only after a failed try, so it is read before being cleared. A
    // media file that merely starts over prints nothing.
    if (w.retryDelaySeconds) say_(QStringLiteral("Media Source %1 broadcasts again.").arg(n));
    w.retryDelaySeconds = 0;
    if (!w.announced) PrintAddresses(n);
    w.announced = true;
    return true;
  }
  const bool gone = source.FileIsGone();
  // A missing file overrules retryCanHelp: the source is given up at once.
  if (failure && failure->retryCanHelp && !gone) {
    // Doubles with each failure up to the limit: 2, 4, 8, 16, 32, then 60, because 2 * 32 = 64 is
    // cut.
    w.retryDelaySeconds =
        w.retryDelaySeconds ? std::min(2 * w.retryDelaySeconds, kLongestRetrySeconds) : kFirstRetrySeconds;
    w.waitingSinceMs = clock_.NowMs();
    const QString why = failure->reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(failure->reason);
    say_(QStringLiteral("Media Source %1 cannot broadcast now%2; trying again in %3 s.")
             .arg(QString::number(n), why, QString::number(w.retryDelaySeconds)));
    return true;
  }
  w.givenUp = true;
  if (gone)
    say_(QStringLiteral("Media Source %1 cannot broadcast: its file is gone.").arg(n));
  else if (failure && !failure->reason.isEmpty())
    say_(QStringLiteral("Media Source %1 cannot broadcast: %2; giving it up.").arg(n).arg(failure->reason));
  else
    say_(QStringLiteral("Media Source %1 cannot broadcast; see the log above.").arg(n));
  return false;
}

void HeadlessSupervisor::Tick() {
  for (auto& [n, w] : watch_) {
    if (w.givenUp || w.held) continue;
    if (w.retryDelaySeconds) {
      // Due times are checked only on ticks, so a retry can come later than announced, never
      // earlier. With a delay of 4, it needs at least 4000 ms since the failed try.
      if (clock_.NowMs() - w.waitingSinceMs >= w.retryDelaySeconds * 1000LL) Start(n);
      continue;
    }
    // A media file that has played to its end starts again.
    if (!sources_.at(n)->IsBroadcasting()) {
      Start(n);
      continue;
    }
    LogClients(n);
  }
  if (!Alive()) {
    // The clock stops before the signal, so no further tick touches sources that a receiver tears
    // down.
    clock_.StopTicking();
    emit nothingLeft();
  }
}

void HeadlessSupervisor::LogClients(int n) {
  SupervisedSource& source = *sources_.at(n);
  // Without a network output there is nothing to count.
  if (!HasNetworkOutput(source)) return;
  const int clients = source.ConnectionCount();
  Watch& w = watch_[n];
  // The remembered count begins at 0, so a source nobody has joined logs nothing. Going from 3 to
  // 1 logs "1 client", while staying at 3 is silent.
  if (clients == w.clients) return;
  w.clients = clients;
  WriteLog(QStringLiteral("Inf - Media Source %1: %2 %3 connected.")
               .arg(n)
               .arg(clients)
               .arg(clients == 1 ? QStringLiteral("client") : QStringLiteral("clients")));
}

// The addresses common players take; Windows Media Player's own scheme is
// named once per run.
void HeadlessSupervisor::PrintAddresses(int n) {
  const SupervisedSource& source = *sources_.at(n);
  if (!HasNetworkOutput(source)) {
    say_(QStringLiteral("Media Source %1 is broadcasting: no network output").arg(n));
    return;
  }
  const int port = source.Port();
  const QString host = QHostInfo::localHostName();
  // The loopback address serves players on this machine; the lines with the host name are for
  // others, which must be able to resolve that name.
  say_(QStringLiteral("Media Source %1 is broadcasting: http://127.0.0.1:%2/").arg(n).arg(port));
  say_(QStringLiteral("  players: http://%1:%2/ or mmsh://%1:%2/").arg(host).arg(port));
  if (!schemeNoted_) say_(QStringLiteral("  (Windows Media Player also accepts mms://%1:%2/)").arg(host).arg(port));
  schemeNoted_ = true;
  if (const std::optional<QString> relay = source.RelayAddress()) say_(QStringLiteral("  relayed to Icecast: ") + *relay);
  if (const std::optional<QString> rtmp = source.RtmpAddress()) say_(QStringLiteral("  pushed over RTMP to: ") + *rtmp);
}

}  // namespace vantora
