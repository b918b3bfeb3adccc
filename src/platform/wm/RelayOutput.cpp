#include "platform/wm/RelayOutput.h"

#include <string>
#include <utility>

namespace vantora::wm {

RelayOutput::RelayOutput(relay::IcecastTarget target) : target_(std::move(target)) {}

RelayOutput::~RelayOutput() = default;

MediaResult RelayOutput::Join(const WriterTaps& taps) {
  Leave();
  if (!taps.webm) return hr::E_POINTER;
  // One connection for the output's life: joining a rebuilt writer again
  // keeps the server's mount.
  if (!relay_) relay_ = std::make_shared<relay::IcecastRelay>(target_, nullptr);
  // The subscriber holds the relay, so it can be called for as long as the
  // stream has it.
  WebmFanOut::Subscriber pushed{[relay = relay_](std::string header) { relay->PushHeader(std::move(header)); },
                                [relay = relay_](std::string data, bool key) { relay->PushData(std::move(data), key); }};
  // A browser stream that cannot be built is logged by its branch; the
  // broadcast goes on without the relay's data, as it does while the
  // server is unreachable.
  taps.webm->Subscribe(std::move(pushed), subscription_);
  return hr::S_OK;
}

void RelayOutput::Leave() { subscription_.Cancel(); }

std::optional<relay::RelayStatus> RelayOutput::Status() const {
  if (!relay_) return std::nullopt;
  return relay_->Status();
}

}  // namespace vantora::wm
