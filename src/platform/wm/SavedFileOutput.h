#pragma once

#include <QString>

#include <memory>

#include "platform/wm/SavedFile.h"
#include "platform/wm/SplitRule.h"
#include "platform/wm/WriterOutput.h"

namespace vantora::wm {

// The saved copy of the broadcast as one of the writer's outputs: the
// SavedFile's inputs and parts, fed from the encoded tees.
class SavedFileOutput : public WriterOutput {
 public:
  // `stopped` is told on the GUI thread why the saving stopped while the
  // broadcast went on.
  SavedFileOutput(QString path, SplitRule rule, std::function<void(const QString& reason)> stopped);
  ~SavedFileOutput() override;

  MediaResult Join(const WriterTaps& taps) override;
  void Leave() override;
  void Start(const AsfContentDescription& texts) override;
  void Finish(std::chrono::milliseconds timeout) override;
  void Check(std::uint64_t bytesPerSecond) override;
  bool TakeError(GstMessage* message) override;
  bool Delivering() const override { return !CurrentPath().isEmpty(); }

  // The part being written; empty once saving stopped.
  QString CurrentPath() const;

 private:
  const QString path_;
  const SplitRule rule_;
  const std::function<void(const QString&)> stopped_;
  std::unique_ptr<SavedFile> saved_;
};

}  // namespace vantora::wm
