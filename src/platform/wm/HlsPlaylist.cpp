/*
 * Keeps the newest segments in a deque and renders the playlist text from it on request. Add
 * numbers each segment and calls the added handler, while Break only leaves marks that later calls
 * of Add and Playable act on. Fetched notes when a player last asked, and SinceFetch lets the
 * feeding side decide when to stop. One mutex guards all changing state and is held while handlers
 * run, so a handler must not call straight back into this object: it would deadlock.
 */
#include "platform/wm/HlsPlaylist.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace vantora::wm {
namespace {

// Segments kept past the window, for players a playlist behind.
constexpr std::size_t kKeptPastWindow = 4;

std::uint64_t WallSeconds() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

std::string RunName() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // A 64-bit value needs at most 16 hex digits and the terminator.
  char text[24];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(ms));
  return text;
}

}  // namespace

HlsPlaylist::HlsPlaylist() : HlsPlaylist(WallSeconds(), RunName()) {}

HlsPlaylist::HlsPlaylist(std::uint64_t firstSequence, std::string run) : run_(std::move(run)), next_(firstSequence) {}

// At most ten segments stay: the six listed and four behind them. Each call pushes no more than
// one entry out of the window, the seventh from the end, so its discontinuity is counted exactly
// once.
void HlsPlaylist::Add(TsSegment segment) {
  // Handlers are called under the lock, so one replaced is never called again.
  std::lock_guard lock(mutex_);
  // With nothing kept there is no earlier segment to differ from, so a break before the first one
  // leaves no tag.
  kept_.push_back({next_++, segment.seconds, broken_ && !kept_.empty(),
                   std::make_shared<const std::string>(std::move(segment.bytes))});
  broken_ = false;
  ++sinceBreak_;
  ++addedCount_;
  while (kept_.size() > kWindow + kKeptPastWindow) kept_.pop_front();
  // Discontinuities that left the playlist are counted in its head.
  if (kept_.size() > kWindow && kept_[kept_.size() - kWindow - 1].discontinuity) ++discontinuities_;
  if (added_) added_();
}

// Resetting the count makes Playable false until three segments of the new encoding have arrived;
// the kept ones stay available.
void HlsPlaylist::Break() {
  std::lock_guard lock(mutex_);
  broken_ = true;
  sinceBreak_ = 0;
}

bool HlsPlaylist::Playable() const {
  std::lock_guard lock(mutex_);
  return sinceBreak_ >= kPlayable;
}

std::uint64_t HlsPlaylist::AddedCount() const {
  std::lock_guard lock(mutex_);
  return addedCount_;
}

std::string HlsPlaylist::Text() const {
  std::lock_guard lock(mutex_);
  const std::size_t first = kept_.size() > kWindow ? kept_.size() - kWindow : 0;
  // Starting at 1 keeps the target duration from becoming 0 when the list is empty or its segments
  // are very short.
  double longest = 1;
  for (std::size_t i = first; i < kept_.size(); ++i) longest = std::max(longest, kept_[i].seconds);
  std::string text = "#EXTM3U\n#EXT-X-VERSION:3\n";
  // Every segment's duration, rounded to the nearest second, is within it.
  text += "#EXT-X-TARGETDURATION:" + std::to_string(static_cast<int>(std::lround(longest))) + "\n";
  // An empty playlist announces the number its first segment will get.
  text += "#EXT-X-MEDIA-SEQUENCE:" + std::to_string(first < kept_.size() ? kept_[first].sequence : next_) + "\n";
  text += "#EXT-X-DISCONTINUITY-SEQUENCE:" + std::to_string(discontinuities_) + "\n";
  for (std::size_t i = first; i < kept_.size(); ++i) {
    const Entry& e = kept_[i];
    if (e.discontinuity) text += "#EXT-X-DISCONTINUITY\n";
    char extinf[48];
    std::snprintf(extinf, sizeof extinf, "#EXTINF:%.3f,\n", e.seconds);
    text += extinf + run_ + "-" + std::to_string(e.sequence) + ".ts\n";
  }
  return text;
}

// The bytes are shared, so a caller can go on sending a segment after Add has dropped it from the
// deque.
std::shared_ptr<const std::string> HlsPlaylist::Segment(std::string_view name) const {
  const std::string_view prefix = run_;
  // The name needs the run, a dash, at least one digit and ".ts". With run "abc", "abc-12.ts" has
  // 9 characters, so the number is the 9 - 3 - 4 = 2 characters after the dash.
  if (name.size() <= prefix.size() + 4 || name.substr(0, prefix.size()) != prefix || name[prefix.size()] != '-' ||
      name.substr(name.size() - 3) != ".ts")
    return nullptr;
  const std::string_view number = name.substr(prefix.size() + 1, name.size() - prefix.size() - 4);
  // Nineteen digits always fit in 64 bits, so stoull below cannot throw.
  if (number.empty() || number.size() > 19 ||
      !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return nullptr;
  const std::uint64_t sequence = std::stoull(std::string(number));
  std::lock_guard lock(mutex_);
  for (const Entry& e : kept_)
    if (e.sequence == sequence) return e.bytes;
  return nullptr;
}

void HlsPlaylist::SetAddedHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  added_ = std::move(handler);
}

void HlsPlaylist::Fetched() {
  std::lock_guard lock(mutex_);
  fetchedAt_ = std::chrono::steady_clock::now();
  if (!fed_ && demand_) demand_();
}

void HlsPlaylist::SetFed(bool fed) {
  std::lock_guard lock(mutex_);
  fed_ = fed;
}

void HlsPlaylist::SetDemandHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  demand_ = std::move(handler);
}

std::chrono::steady_clock::duration HlsPlaylist::SinceFetch() const {
  std::lock_guard lock(mutex_);
  return std::chrono::steady_clock::now() - fetchedAt_;
}

}  // namespace vantora::wm
