#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/wm/WebmFeed.h"

namespace vantora::wm {

// Hands the browser stream, encoded once, to every output that takes it.
// One who comes while the stream runs gets its header and the data since the
// last cluster that begins with a key frame at once, then what follows; one
// who comes before the first key frame gets data from the next one on.
// Added and removed on any thread; fed on the branch's streaming thread.
class WebmFanOut {
 public:
  struct Subscriber {
    std::function<void(std::string header)> header;
    // `keyCluster` marks data that begins a cluster with a key frame.
    std::function<void(std::string data, bool keyCluster)> data;
  };
  using Id = int;

  Id Add(Subscriber subscriber);
  // Once this returns the subscriber is never called again.
  void Remove(Id id);
  bool Empty() const;

  // A new stream begins with its header.
  void Header(std::string header);
  void Data(std::string data, bool keyCluster);
  // The stream ended; what was kept of it is gone.
  void Reset();

 private:
  struct Entry {
    Id id;
    Subscriber subscriber;
    bool started;  // has had a key cluster of the current stream
  };
  mutable std::mutex mutex_;
  WebmFeed kept_;
  std::vector<Entry> entries_;
  Id next_ = 0;
};

}  // namespace vantora::wm
