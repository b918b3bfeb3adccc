#pragma once

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/GstHandles.h"

namespace vantora::wm {

// The writer's input, split in two so the writer outlives its source graph:
// a feed bin with "video" and "audio" sink pads joins the source graph, and
// two live sources in the writer's own pipeline give out what arrives there,
// retimed onto one continuous timeline. While the source graph delivers no
// pictures (it is rebuilt, its device is gone, it stalled) the sources give
// out a "No signal" slate and silence instead, so players and the saved
// file see one unbroken stream. A stream of the broadcast that the source
// graph does not feed at all (a sound file on air in a broadcast with
// pictures, a silent file in one with sound) is filled the same way, in
// step with the stream that is fed.
class WriterFeed {
 public:
  enum Kind { kVideo = 0, kAudio = 1 };

  // What the slate looks like: the broadcast's picture and sound formats.
  struct SlateFormat {
    bool video = false;
    int width = 0;
    int height = 0;
    int fpsN = 25;
    int fpsD = 1;
    bool audio = false;
    int sampleRate = 44100;
    int channels = 2;
  };

  WriterFeed();
  ~WriterFeed();
  WriterFeed(const WriterFeed&) = delete;
  WriterFeed& operator=(const WriterFeed&) = delete;

  // The bin that joins a source graph.
  const gst::ElementRef& Bin() const { return bin_; }
  // Adds the two sources to the writer's pipeline and links them to the
  // writer bin's "video" and "audio" pads.
  bool AddSources(GstBin* pipeline, GstElement* writerBin);

  // From the first run of the writer until Finish: data is given out and
  // the slate stands in whenever the source graph falls silent.
  void Open(const SlateFormat& format);
  // Ends both streams so the muxers finish; nothing is given out after.
  void Finish();
  // A paused broadcast sends nothing, not even the slate; on resuming the
  // timeline goes on where it stopped.
  void Hold(bool held);
  // A new source graph takes over: its time, which begins anew, goes on
  // where the data given out so far ends.
  void Rejoin();

  // Health, read from any thread.
  std::uint64_t SourceBuffers() const { return sourceBuffers_.load(); }
  // Milliseconds since the source graph last delivered a picture (or sound,
  // without pictures); negative before the first.
  std::int64_t MsSinceSourceData() const;
  bool SlateShown() const { return slateShown_.load(); }
  // Pictures dropped because the writer fell too far behind its input.
  std::uint64_t DroppedPictures() const;

 private:
  using Clock = std::chrono::steady_clock;

  static void OnInputLinked(GstPad* ghost, GstPad* peer, gpointer self);
  static void OnInputUnlinked(GstPad* ghost, GstPad* peer, gpointer self);
  static GstFlowReturn OnVideoSample(GstAppSink* sink, gpointer self);
  static GstFlowReturn OnAudioSample(GstAppSink* sink, gpointer self);
  void Take(Kind kind, GstAppSink* sink);
  // Gives out one buffer at `pts` on the continuous timeline; lock held.
  void Give(Kind kind, GstBuffer* buffer, GstCaps* caps, GstClockTime pts);
  void SlateLoop();
  void PushSlate();
  // Gives out slate pictures or silence of a stream the source graph does
  // not feed, up to `until`; lock held.
  void Fill(Kind kind, GstClockTime until);
  // One slate picture's duration (a piece of silence without pictures).
  GstClockTime SlateTick() const;
  // The stream that tells whether the source graph delivers: the pictures,
  // unless only its sound is fed.
  Kind Leading() const { return format_.video && (linked_[kVideo] || !linked_[kAudio]) ? kVideo : kAudio; }
  // A stream of the broadcast that the source graph does not feed.
  bool Unfed(Kind kind) const {
    return (kind == kVideo ? format_.video : format_.audio) && !linked_[kind] && linked_[1 - kind];
  }

  // Which inputs the source graph feeds; before the bin, whose pads report here.
  std::array<std::atomic<bool>, 2> linked_{};
  gst::ElementRef bin_;
  std::array<gst::ElementRef, 2> sources_;
  // The pictures given to the video source, and those it passed on (the
  // probe counts them, and goes before the counters do).
  std::atomic<std::uint64_t> picturesGiven_{0};
  std::atomic<std::uint64_t> picturesPassed_{0};
  mutable std::atomic<std::uint64_t> droppedSeen_{0};
  gst::PadProbe picturesOut_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool open_ = false;
  bool held_ = false;
  bool stopping_ = false;
  SlateFormat format_;
  gst::SamplePtr picture_;
  // The timeline: where each stream's data given out so far ends, and how
  // the source graph's running time maps onto it since it last came back.
  std::array<GstClockTime, 2> end_{0, 0};
  std::optional<GstClockTimeDiff> offset_;
  std::array<std::optional<Clock::time_point>, 2> lastSource_;
  std::thread slate_;

  std::atomic<std::uint64_t> sourceBuffers_{0};
  std::atomic<std::int64_t> lastSourceMs_{-1};  // steady clock, ms
  std::atomic<bool> slateShown_{false};
};

}  // namespace vantora::wm
