#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

#include "platform/wm/StreamServer.h"
#include "platform/wm/WebmStream.h"
#include "platform/wm/WriterOutput.h"

namespace vantora::wm {

// The browser page's live WebM stream on the writer's HTTP server: it takes
// the writer's browser stream while browsers watch, and a few seconds longer
// after the last one left so a page reloaded finds it running.
class BrowserOutput : public WriterOutput {
 public:
  explicit BrowserOutput(std::shared_ptr<StreamServer> server);
  ~BrowserOutput() override;

  MediaResult Join(const WriterTaps& taps) override;
  void Leave() override;
  bool Delivering() const override { return false; }

 private:
  void OnDemand(bool wanted);
  void StopWatching();

  std::shared_ptr<StreamServer> server_;
  WebmStream* webm_ = nullptr;
  WebmStream::Subscription subscription_;
  QTimer linger_;  // also the context the server's demand is handed to
};

}  // namespace vantora::wm
