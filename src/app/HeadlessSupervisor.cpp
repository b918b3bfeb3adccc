#include "app/HeadlessSupervisor.h"

#include <QFileInfo>
#include <QHostInfo>

#include <algorithm>

#include "settings/ClientLimit.h"
#include "settings/RelaySettingsStore.h"
#include "common/Log.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "source/SourceCore.h"

namespace vantora {
namespace {

constexpr int kTickMs = 1000;
constexpr int kFirstRetrySeconds = 2;
constexpr int kLongestRetrySeconds = 60;

}  // namespace

HeadlessSupervisor::HeadlessSupervisor(ConfigStore& store, HeadlessSources& sources, Say say)
    : store_(store), sources_(sources), say_(std::move(say)) {
  timer_.setInterval(kTickMs);
  connect(&timer_, &QTimer::timeout, this, &HeadlessSupervisor::Tick);
}

bool HeadlessSupervisor::StartAll() {
  for (auto& [n, core] : sources_) Start(n);
  if (!Alive()) return false;
  timer_.start();
  return true;
}

void HeadlessSupervisor::Stop() { timer_.stop(); }

bool HeadlessSupervisor::Alive() const {
  return std::any_of(watch_.begin(), watch_.end(), [](const auto& w) { return !w.second.givenUp; });
}

bool HeadlessSupervisor::FileIsGone(int n) const {
  SourceCore& core = *sources_.at(n);
  if (core.Kind() != SourceKind::MediaFile) return false;
  return !QFileInfo::exists(store_.ReadString(keys::SourceKey(n) + keys::MediaSourceFile, QString()));
}

bool HeadlessSupervisor::Start(int n) {
  Watch& w = watch_[n];
  SourceCore& core = *sources_.at(n);
  const std::optional<BroadcastFailure> failure = core.StartBroadcast();
  if (!failure && core.IsBroadcasting()) {
    if (w.retryDelaySeconds) say_(QStringLiteral("Media Source %1 broadcasts again.").arg(n));
    w.retryDelaySeconds = 0;
    if (!w.announced) PrintAddresses(n);
    w.announced = true;
    return true;
  }
  const bool gone = FileIsGone(n);
  if (failure && failure->retryCanHelp && !gone) {
    w.retryDelaySeconds =
        w.retryDelaySeconds ? std::min(2 * w.retryDelaySeconds, kLongestRetrySeconds) : kFirstRetrySeconds;
    w.waiting.start();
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
    if (w.givenUp) continue;
    SourceCore& core = *sources_.at(n);
    if (w.retryDelaySeconds) {
      if (w.waiting.elapsed() >= w.retryDelaySeconds * 1000LL) Start(n);
      continue;
    }
    // A media file that has played to its end starts again.
    if (!core.IsBroadcasting()) {
      Start(n);
      continue;
    }
    LogClients(n, core);
  }
  if (!Alive()) {
    timer_.stop();
    emit nothingLeft();
  }
}

void HeadlessSupervisor::LogClients(int n, SourceCore& core) {
  const int port = store_.ReadInteger(keys::BroadcastKey(n, keys::BrodcastPort), 80);
  const int limit = std::clamp(store_.ReadInteger(keys::BroadcastKey(n, keys::MaxClients), 5), 0, kMaxClientLimit);
  // Without a network output there is nothing to count.
  if (port <= 0 || limit == 0) return;
  const int clients = core.ConnectionCount();
  Watch& w = watch_[n];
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
  const int port = store_.ReadInteger(keys::BroadcastKey(n, keys::BrodcastPort), 80);
  const int limit = ClientLimitOf(store_.ReadInteger(keys::BroadcastKey(n, keys::MaxClients), 5), n);
  if (port <= 0 || limit == 0) {
    say_(QStringLiteral("Media Source %1 is broadcasting: no network output").arg(n));
    return;
  }
  const QString host = QHostInfo::localHostName();
  say_(QStringLiteral("Media Source %1 is broadcasting: http://127.0.0.1:%2/").arg(n).arg(port));
  say_(QStringLiteral("  players: http://%1:%2/ or mmsh://%1:%2/").arg(host).arg(port));
  if (!schemeNoted_) say_(QStringLiteral("  (Windows Media Player also accepts mms://%1:%2/)").arg(host).arg(port));
  schemeNoted_ = true;
  const RelaySettings relay = ReadRelaySettings(store_, n);
  if (relay.enabled)
    say_(QStringLiteral("  relayed to Icecast: http://%1:%2%3").arg(relay.server).arg(relay.port).arg(relay.mount));
}

}  // namespace vantora
