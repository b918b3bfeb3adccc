#pragma once

#include <QString>

#include <memory>

#include "platform/Result.h"
#include "platform/wm/WMProfile.h"

// Declared only: callers above the platform never see GStreamer.
typedef struct _GstBin GstBin;
typedef struct _GstElement GstElement;

namespace vantora {

namespace gst {
template <typename T>
class ObjectRef;
using ElementRef = ObjectRef<GstElement>;
}  // namespace gst

// The Windows Media writer of one source: a filter with two always sink pads,
// "video" and "audio", that take raw video and audio, encode them as the
// profile says, mux them into ASF and write the result to its sinks: sink 0
// is the file, the network sink serves HTTP on Port to at most MaxUsers
// clients when both are non-zero.
//
// Use: set Port, MaxUsers, FileName and Profile; JoinGraph; then configure
// the profile, add header attributes, remove sink 0 if nothing is to be
// saved, link the pads and run the graph. LeaveGraph ends the file cleanly
// (duration and index written) and closes the network sink; call it before
// the graph is stopped. Lives on the GUI thread.
class TASFWriter {
 public:
  TASFWriter();
  ~TASFWriter();
  TASFWriter(const TASFWriter&) = delete;
  TASFWriter& operator=(const TASFWriter&) = delete;

  void SetPort(int port);
  int Port() const;
  void SetMaxUsers(int maxUsers);
  int MaxUsers() const;
  void SetFileName(const QString& fileName);
  QString FileName() const;
  void SetProfile(WMSystemProfile profile);

  // Puts the writer into `graph` configured with its profile and file and
  // opens the network sink; a port that cannot be bound fails the join.
  HRESULT JoinGraph(GstBin* graph);
  void LeaveGraph();
  bool InGraph() const;

  // The writer as a graph element (a bin with the pads "video" and "audio");
  // include platform/GstHandles.h to use it.
  gst::ElementRef Element() const;

  HRESULT GetCurrentProfile(WMProfile& profile) const;
  HRESULT ConfigureFilterUsingProfile(const WMProfile& profile);

  // String attributes of the stream header: "Title", "Author", "Copyright",
  // "Description" (stream 0 only).
  HRESULT AddAttribute(int stream, const QString& name, const QString& value);

  // Sink 0 is the file; once removed nothing is written.
  HRESULT RemoveSink(int index);

  bool HasNetworkSink() const;
  HRESULT GetClientCount(int& count) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace vantora
