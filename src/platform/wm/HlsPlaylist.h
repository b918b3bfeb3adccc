#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/wm/TsSegmenter.h"

namespace vantora::wm {

// A source's live HLS stream as its HTTP server serves it: the segments of
// the last few seconds, in memory, and the playlist naming the newest six.
// The media sequence only grows: it starts at the wall clock's seconds and
// the segment names carry the server's run, so no cache in front ever mixes
// two runs up. A restart of the stream is marked with a discontinuity.
// Fed on a streaming thread, read on the server's thread, asked for on the
// GUI thread.
class HlsPlaylist {
 public:
  static constexpr std::size_t kWindow = 6;
  // Players start three segments from the live end; a playlist with fewer
  // is refused by some (Chromium's own player).
  static constexpr std::size_t kPlayable = 3;

  HlsPlaylist();
  HlsPlaylist(std::uint64_t firstSequence, std::string run);

  void Add(TsSegment segment);
  // The next segment does not continue the one before (a new encoding).
  void Break();

  // Holds enough segments of the current encoding for a player to start:
  // one that starts on an earlier encoding's would play stale pictures.
  bool Playable() const;
  // Segments added so far, to tell a newer playlist from the one before.
  std::uint64_t AddedCount() const;
  std::string Text() const;
  // The segment named `name` ("<run>-<sequence>.ts"), kept a little past
  // the window for a player that read the playlist just before it moved.
  std::shared_ptr<const std::string> Segment(std::string_view name) const;

  // Told when a segment is added (the server answers waiting players).
  void SetAddedHandler(std::function<void()> handler);

  // A player fetched something: the stream is wanted. The demand handler
  // hears it at once while nothing feeds the playlist.
  void Fetched();
  void SetFed(bool fed);
  void SetDemandHandler(std::function<void()> handler);
  std::chrono::steady_clock::duration SinceFetch() const;

 private:
  struct Entry {
    std::uint64_t sequence;
    double seconds;
    bool discontinuity;
    std::shared_ptr<const std::string> bytes;
  };
  mutable std::mutex mutex_;
  const std::string run_;
  std::uint64_t next_;
  std::uint64_t discontinuities_ = 0;  // discontinuity tags that left the window
  bool broken_ = false;
  std::size_t sinceBreak_ = 0;
  std::uint64_t addedCount_ = 0;
  std::deque<Entry> kept_;
  std::function<void()> added_;
  std::function<void()> demand_;
  bool fed_ = false;
  std::chrono::steady_clock::time_point fetchedAt_{};
};

}  // namespace vantora::wm
