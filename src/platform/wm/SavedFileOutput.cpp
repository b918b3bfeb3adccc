/*
 * Gives the writer one saved copy per join by forwarding its calls to a SavedFile. Join makes a
 * new one from the stored path, rule and callback, and Leave or the destructor destroys it. In
 * between, each call first checks that it exists, so calls before Join or after Leave do nothing.
 */
#include "platform/wm/SavedFileOutput.h"

#include <utility>

#include "platform/wm/HeaderTags.h"

namespace vantora::wm {

SavedFileOutput::SavedFileOutput(QString path, SplitRule rule, std::function<void(const QString&)> stopped)
    : path_(std::move(path)), rule_(rule), stopped_(std::move(stopped)) {}

SavedFileOutput::~SavedFileOutput() { Leave(); }

MediaResult SavedFileOutput::Join(const WriterTaps& taps) {
  Leave();
  SavedFile::Events events;
  events.stopped = stopped_;
  // The counters are shared, so the count outlives any part that calls it.
  events.muxed = [counters = taps.counters] { counters->CountMuxed(); };
  saved_ = std::make_unique<SavedFile>(path_, rule_, std::move(events));
  const MediaResult built = saved_->Build(taps.bin, taps.videoTee, taps.audioTee);
  // After a failed build nothing half built stays behind, and the later calls find no SavedFile.
  if (Failed(built)) Leave();
  return built;
}

void SavedFileOutput::Leave() { saved_.reset(); }

void SavedFileOutput::Start(const AsfContentDescription& texts) {
  if (!saved_) return;
  saved_->Start(HeaderTags(texts).get());
}

void SavedFileOutput::Finish(std::chrono::milliseconds timeout) {
  if (saved_) saved_->AwaitFinish(timeout);
}

void SavedFileOutput::Check(std::uint64_t bytesPerSecond) {
  if (saved_) saved_->Check(bytesPerSecond);
}

bool SavedFileOutput::TakeError(GstMessage* message) { return saved_ && saved_->TakeError(message); }

// Empty without a SavedFile too, which makes Delivering() false.
QString SavedFileOutput::CurrentPath() const { return saved_ ? saved_->CurrentPath() : QString(); }

}  // namespace vantora::wm
