#pragma once

// Where a new output of the writer goes.
//
// The writer (TASFWriter) is an encoding pipeline: its input feed, the
// encoder chains ending in tees of encoded pictures and sound, raw tees in
// front of the encoders, the browser stream and the H.264 stream, each
// encoded once for whoever wants it, and the health counters. Everything that delivers the broadcast
// somewhere is an output: one class implementing WriterOutput, which joins
// a writer through the WriterTaps it is given, adds and links its own
// elements there, configured once, and takes them out again when it leaves.
// The outputs today: NetworkOutput (ASF to players over HTTP),
// SavedFileOutput (the saved .wmv parts), BrowserOutput (the WebM stream
// for the browser page, while browsers watch), WebrtcOutput (WHEP
// viewers), HlsOutput (HLS segments of the H.264 stream while players
// fetch them), RelayOutput (the WebM stream pushed to an Icecast mount) and
// RtmpOutput (the H.264 stream pushed to an RTMP server). A new output is
// one more such class and one line where TASFWriter makes its outputs
// (MakeOutputs in ASFWriter.cpp); no other output changes.
//
// Whatever an output hands to a streaming thread (an appsink's callbacks, a
// pad probe) is owned by that element or probe and freed with it, so no
// streaming thread ever reaches an output that has gone.

#include <gst/gst.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/Result.h"
#include "platform/wm/AsfLiveHeader.h"
#include "platform/wm/WriterCounters.h"

namespace vantora::wm {

class H264Stream;
class WebmStream;

// What a writer offers an output that joins it.
struct WriterTaps {
  GstBin* bin = nullptr;             // the writer's bin: the output's elements go here
  GstElement* videoTee = nullptr;    // encoded pictures; null without video
  GstElement* audioTee = nullptr;    // encoded sound; null without sound
  GstElement* rawVideoTee = nullptr; // the pictures before the encoder, in the profile's format
  GstElement* rawAudioTee = nullptr;
  // More than one output muxes the encoded tees: each input gets a queue of
  // its own so one muxer waiting never holds another.
  bool sharedTees = false;
  WebmStream* webm = nullptr;        // the browser stream, encoded once for every output that takes it
  H264Stream* h264 = nullptr;        // the H.264 + AAC stream for HLS and RTMP, encoded once likewise
  std::shared_ptr<WriterCounters> counters;  // muxing outputs count what they give out here
};

// One destination of the broadcast. Joins and leaves on the GUI thread.
class WriterOutput {
 public:
  virtual ~WriterOutput() = default;

  // Adds its elements to the writer's bin and links them, configured once;
  // the bin may be running. A failure is logged, returned, and leaves the
  // bin as it was.
  virtual MediaResult Join(const WriterTaps& taps) = 0;
  // Takes its elements out; the tees and the other outputs run on.
  virtual void Leave() = 0;
  // The writer's pipeline runs and data is about to flow, with the stream
  // header's texts as they stand now.
  virtual void Start(const AsfContentDescription& texts) { static_cast<void>(texts); }
  // The writer's inputs have ended: waits until what it wrote is finished.
  virtual void Finish(std::chrono::milliseconds timeout) { static_cast<void>(timeout); }
  // Once a second while the writer runs, with the broadcast's byte rate.
  virtual void Check(std::uint64_t bytesPerSecond) { static_cast<void>(bytesPerSecond); }
  // An error or warning posted on the writer's bus (any thread): true when
  // it is this output's own and stops only this output.
  virtual bool TakeError(GstMessage* message) {
    static_cast<void>(message);
    return false;
  }
  // Something is there to deliver to (players, a file being written): a
  // writer whose outputs all say no is not broadcasting.
  virtual bool Delivering() const = 0;
};

}  // namespace vantora::wm
