#include "platform/wm/BrowserOutput.h"

#include <utility>

namespace vantora::wm {
namespace {

// How long the browser stream keeps encoding after its last viewer left, so
// a page reloaded finds it running.
constexpr int kWebLingerMs = 3000;

}  // namespace

BrowserOutput::BrowserOutput(std::shared_ptr<StreamServer> server) : server_(std::move(server)) {
  linger_.setSingleShot(true);
  linger_.setInterval(kWebLingerMs);
  QObject::connect(&linger_, &QTimer::timeout, [this] { StopWatching(); });
}

BrowserOutput::~BrowserOutput() { Leave(); }

MediaResult BrowserOutput::Join(const WriterTaps& taps) {
  Leave();
  if (!taps.webm) return hr::E_POINTER;
  webm_ = taps.webm;
  // The server's thread asks; the stream is taken and left on ours.
  server_->SetWebDemandHandler([this](bool wanted) {
    QMetaObject::invokeMethod(&linger_, [this, wanted] { OnDemand(wanted); }, Qt::QueuedConnection);
  });
  return hr::S_OK;
}

void BrowserOutput::Leave() {
  // No demand reaches this output once the handler is gone.
  server_->SetWebDemandHandler(nullptr);
  StopWatching();
  webm_ = nullptr;
}

void BrowserOutput::OnDemand(bool wanted) {
  if (!webm_) return;
  if (!wanted) {
    if (subscription_) linger_.start();
    return;
  }
  linger_.stop();
  if (subscription_) return;
  // The subscriber holds the server, so it can be called for as long as the
  // stream has it.
  WebmFanOut::Subscriber viewers{[server = server_](std::string header) { server->PushWebHeader(std::move(header)); },
                                 [server = server_](std::string data, bool key) {
                                   server->PushWebData(std::move(data), key);
                                 }};
  webm_->Subscribe(std::move(viewers), subscription_);
}

void BrowserOutput::StopWatching() {
  linger_.stop();
  if (!subscription_) return;
  subscription_.Cancel();
  server_->ResetWeb();
}

}  // namespace vantora::wm
