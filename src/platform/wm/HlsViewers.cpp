/*
 * Merges a player's many short connections into one map entry that sums its bytes and remembers
 * its last fetch. Entries leave only through Expire or Forget, so Count and List include idle
 * viewers until one of these runs. There is no lock here.
 */
#include "platform/wm/HlsViewers.h"

namespace vantora::wm {
namespace {

// The newline keeps the two halves apart, as a header value parsed line by line cannot contain
// one.
std::string KeyOf(const std::string& address, const std::string& userAgent) { return address + '\n' + userAgent; }

}  // namespace

bool HlsViewers::Known(const std::string& address, const std::string& userAgent) const {
  return viewers_.count(KeyOf(address, userAgent)) != 0;
}

void HlsViewers::Fetched(const std::string& address, const std::string& peer, const std::string& userAgent,
                         std::uint64_t bytes, Clock::time_point now) {
  auto [it, added] = viewers_.try_emplace(KeyOf(address, userAgent));
  Viewer& v = it->second;
  if (added) {
    v.userAgent = userAgent;
    // Wall-clock time is for reporting; expiry uses the steady clock, which clock changes don't
    // move.
    v.sinceMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  }
  // Only the latest connection is kept, so Forget finds no viewer by an earlier one.
  v.peer = peer;
  v.bytes += bytes;
  v.last = now;
}

void HlsViewers::Expire(Clock::time_point now) {
  std::erase_if(viewers_, [now](const auto& entry) { return now - entry.second.last > kLinger; });
}

bool HlsViewers::Forget(const std::string& peer) {
  return std::erase_if(viewers_, [&peer](const auto& entry) { return entry.second.peer == peer; }) > 0;
}

void HlsViewers::List(std::vector<StreamClientInfo>& into) const {
  for (const auto& [key, v] : viewers_) into.push_back({v.peer, "HLS", v.userAgent, v.sinceMs, v.bytes});
}

}  // namespace vantora::wm
