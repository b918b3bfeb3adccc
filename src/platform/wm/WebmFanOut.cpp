/*
 * Passes one encoded stream on to many outputs and brings a late one up to date from the kept
 * header and pieces. Header, Data and Reset feed it while Add and Remove change the list, under
 * one mutex. Callbacks run with that mutex held, so a subscriber must not call back into the
 * fan-out from them.
 */
#include "platform/wm/WebmFanOut.h"

#include <algorithm>
#include <memory>

namespace vantora::wm {

WebmFanOut::Id WebmFanOut::Add(Subscriber subscriber) {
  std::lock_guard lock(mutex_);
  Entry entry{next_++, std::move(subscriber), false};
  if (kept_.HasHeader()) {
    entry.subscriber.header(kept_.Header());
    // The kept pieces begin with a key cluster and hold no second one, so the first alone is
    // marked.
    bool first = true;
    for (const WebmFeed::Bytes& piece : kept_.SinceKey()) {
      entry.subscriber.data(*piece, first);
      first = false;
    }
    // With nothing kept, the newcomer stays unstarted and Data passes it over until a key cluster
    // comes.
    entry.started = !first;
  }
  entries_.push_back(std::move(entry));
  return entries_.back().id;
}

void WebmFanOut::Remove(Id id) {
  Subscriber gone;
  {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (it == entries_.end()) return;
    gone = std::move(it->subscriber);
    entries_.erase(it);
  }
  // What the subscriber held goes outside the lock: the stream goes on.
}

bool WebmFanOut::Empty() const {
  std::lock_guard lock(mutex_);
  return entries_.empty();
}

void WebmFanOut::Header(std::string header) {
  std::lock_guard lock(mutex_);
  kept_.SetHeader(header);
  for (Entry& e : entries_) {
    e.started = false;
    e.subscriber.header(header);
  }
}

void WebmFanOut::Data(std::string data, bool keyCluster) {
  std::lock_guard lock(mutex_);
  auto piece = std::make_shared<const std::string>(std::move(data));
  kept_.Add(piece, keyCluster);
  for (Entry& e : entries_) {
    e.started = e.started || keyCluster;
    if (e.started) e.subscriber.data(*piece, keyCluster);
  }
}

void WebmFanOut::Reset() {
  std::lock_guard lock(mutex_);
  kept_.Reset();
  for (Entry& e : entries_) e.started = false;
}

}  // namespace vantora::wm
