#include "platform/wm/AsfSplitter.h"

#include <utility>

namespace vantora::wm {

AsfSplitter::AsfSplitter(HeaderFn onHeader, PacketFn onPacket)
    : onHeader_(std::move(onHeader)), onPacket_(std::move(onPacket)) {}

void AsfSplitter::Feed(const std::uint8_t* data, std::size_t size) {
  pending_.append(reinterpret_cast<const char*>(data), size);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(pending_.data());
  if (!haveHeader_) {
    const auto parsed = ParseAsfHeader(bytes, pending_.size());
    if (!parsed) return;
    info_ = *parsed;
    haveHeader_ = true;
    onHeader_(pending_.substr(0, info_.headerSize), info_);
    pending_.erase(0, info_.headerSize);
  }
  std::size_t at = 0;
  while (pending_.size() - at >= info_.packetSize) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(pending_.data()) + at;
    onPacket_(pending_.substr(at, info_.packetSize), AsfPacketStartsKeyFrame(p, info_.packetSize, info_.videoStream));
    at += info_.packetSize;
  }
  pending_.erase(0, at);
}

}  // namespace vantora::wm
