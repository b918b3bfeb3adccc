#pragma once

#include <gst/gst.h>

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

#include "platform/GstHandles.h"
#include "platform/wm/ASFWriter.h"
#include "platform/wm/WriterBin.h"
#include "support/FreePort.h"

namespace vantora::test {

// Test sources feeding a writer in a plain pipeline.
struct SourceSpec {
  bool live = false;
  int seconds = 0;  // 0 runs until stopped
  int width = 320;
  int height = 240;
  int fps = 25;
  const char* pattern = "smpte";
  bool video = true;
  bool audio = true;
};

class WriterHarness {
 public:
  WriterHarness();
  ~WriterHarness();

  TASFWriter& Writer() { return writer_; }
  GstBin* Graph() const { return GST_BIN(pipeline_.get()); }

  // Adds the sources and links them to the writer's pads; the writer must
  // have joined the graph.
  void AddSources(const SourceSpec& sources);
  bool Play();
  // Moves the video source alone to `seconds` before it runs, so its
  // segment and time stamps disagree with the audio's (as after a seek in a
  // file source); the graph must be paused.
  bool SeekVideoSourceAlone(int seconds);
  bool Pause();
  // Waits for the end of finite sources; false on error or timeout.
  bool WaitForEos(int timeoutSeconds);
  // Leaves the graph and stops it.
  void Stop();

 private:
  TASFWriter writer_;
  gst::ElementRef pipeline_;
  bool live_ = false;
  gst::ElementRef videoSource_;
};

// Runs a tool and returns its standard output ("" on failure or timeout).
QString RunTool(const QString& program, const QStringList& args, int timeoutMs = 60000);

// ffprobe's JSON view of a file or URL (streams and format).
QJsonObject Probe(const QString& target, const QStringList& extra = {});

// A profile like a preset's: codecs 0, the given picture and rates.
WMProfile TestProfile(int width, int height, double fps, int videoKbps, const QString& audioFormat,
                      bool video = true, bool audio = true);

}  // namespace vantora::test
