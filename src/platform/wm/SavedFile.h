#pragma once

#include <gst/gst.h>

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/GstHandles.h"
#include "platform/Result.h"
#include "platform/wm/SavedFileName.h"
#include "platform/wm/SplitRule.h"

namespace vantora::wm {

// The saved copy of a broadcast: the writer's encoded streams muxed into
// finished .wmv files. With a split rule the copy goes on in parts, each
// begun at a key frame with its own timeline from zero; a stream moves to
// the next part at the first buffer at or after the key frame's time, so
// nothing is lost or written twice. A part that cannot be written (a full
// disk, a folder that is gone) stops the saving, never the writer: its
// inputs then drop what the tees give them. Built into the writer's bin on
// the GUI thread; the parts change on the streaming threads.
class SavedFile {
 public:
  struct Events {
    std::function<void(const QString& reason)> stopped;     // GUI thread
    std::function<void()> muxed;                            // a streaming thread, per muxed buffer
  };

  // `path` ends in ".wmv"; parts insert "_001", "_002", ... before it. A
  // file that is there is never written over: SavedFileName picks the name.
  SavedFile(QString path, SplitRule rule, Events events);
  ~SavedFile();
  SavedFile(const SavedFile&) = delete;
  SavedFile& operator=(const SavedFile&) = delete;

  // Adds the inputs to `bin`, fed from the tees (either may be null), and
  // the first part; the failure when an element is missing or a link fails.
  MediaResult Build(GstBin* bin, GstElement* videoTee, GstElement* audioTee);
  // Claims the first part's file and opens it once the writer's pipeline
  // runs, before data flows, with the header's `tags` for it and every
  // later part; a file that cannot be opened stops the saving only.
  void Start(const GstTagList* tags);
  // The part being written; empty once saving stopped.
  QString CurrentPath() const;
  // Takes a writer's bus message that comes from a part (any thread).
  bool TakeError(GstMessage* message);
  // Once a second: the part's file still there, room left on its disk.
  void Check(std::uint64_t bytesPerSecond);
  // After the writer's inputs ended: waits until every open part is written.
  void AwaitFinish(std::chrono::milliseconds timeout);
  // Removes every element it added and gives back the tees' pads; the bin
  // is stopped.
  void Clear();

  struct Part;
  struct Input;

 private:
  std::shared_ptr<Part> OpenPart(GstClockTime start);
  void StopSaving(const QString& reason);
  void EndInput(Input& input);
  GstElement* AddElement(GstBin* into, const char* factory);
  void RemovePart(const std::shared_ptr<Part>& part);
  // Once for each part whose end reached its file.
  void ReportFinished(Part& part);
  // Claims the file of the next part (of the copy when it is not split).
  SavedFileName::Claim ClaimPath();
  // A claimed file the saving never wrote to goes again.
  static void ForgetIfUnwritten(const Part& part);
  static GstPadProbeReturn Route(GstPad* pad, GstPadProbeInfo* info, gpointer input);
  static GstPadProbeReturn Gate(GstPad* pad, GstPadProbeInfo* info, gpointer input);
  void RouteBuffer(Input& input, GstBuffer* buffer);
  void RouteEos(Input& input);

  const QString path_;
  const SplitRule rule_;
  SavedFileName names_;
  const Events events_;
  QObject context_;  // queued calls onto the GUI thread end with it
  GstElement* root_ = nullptr;  // the inputs and the parts, inside the writer's bin
  gst::TagListPtr tags_;
  std::atomic<bool> stopped_{false};
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Input>> inputs_;
  std::shared_ptr<Part> current_;
  std::shared_ptr<Part> next_;
  std::vector<std::shared_ptr<Part>> parts_;  // every part not yet removed
  int partNumber_ = 0;  // asks the encoder for each part's key frame
  bool keyRequested_ = false;
  bool missingElement_ = false;
};

}  // namespace vantora::wm
