#include "platform/wm/WebmFeed.h"

namespace vantora::wm {
namespace {

// A stream without key frames (no video) must not grow the cache for ever.
constexpr std::size_t kMaxCachedPieces = 4096;

}  // namespace

void WebmFeed::SetHeader(std::string header) {
  header_ = std::move(header);
  sinceKey_.clear();
}

void WebmFeed::Add(Bytes data, bool keyCluster) {
  // Data before the first key frame is of no use to a viewer who joins.
  if (keyCluster || sinceKey_.size() >= kMaxCachedPieces) sinceKey_.clear();
  if (keyCluster || !sinceKey_.empty()) sinceKey_.push_back(std::move(data));
}

void WebmFeed::Reset() {
  header_.clear();
  sinceKey_.clear();
}

}  // namespace vantora::wm
