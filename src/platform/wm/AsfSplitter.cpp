/*
 * Collects incoming bytes in pending_ until a whole header parses, hands that on once, then cuts
 * the rest into packets of the size the header states. The callbacks run inside Feed, the header's
 * before the first packet's. An unfinished packet waits in pending_ for the next call.
 */
#include "platform/wm/AsfSplitter.h"

#include <utility>

#include <QString>

#include "common/Log.h"

namespace vantora::wm {

AsfSplitter::AsfSplitter(AsfContentDescription texts, HeaderFn onHeader, PacketFn onPacket)
    : texts_(std::move(texts)), onHeader_(std::move(onHeader)), onPacket_(std::move(onPacket)) {}

void AsfSplitter::Feed(const std::uint8_t* data, std::size_t size) {
  pending_.append(reinterpret_cast<const char*>(data), size);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(pending_.data());
  if (!haveHeader_) {
    const auto parsed = ParseAsfHeader(bytes, pending_.size());
    if (!parsed) return;
    info_ = *parsed;
    haveHeader_ = true;
    std::string header = pending_.substr(0, info_.headerSize);
    if (auto live = LiveAsfHeader(header, texts_))
      header = std::move(*live);
    else
      WriteLog(QStringLiteral("Err - The stream header could not be marked as a live broadcast."));
    onHeader_(std::move(header), info_);
    // headerSize counts the bytes received; the rewritten header may have another length.
    pending_.erase(0, info_.headerSize);
  }
  std::size_t at = 0;
  while (pending_.size() - at >= info_.packetSize) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(pending_.data()) + at;
    onPacket_(pending_.substr(at, info_.packetSize), AsfPacketStartsKeyFrame(p, info_.packetSize, info_.videoStream));
    at += info_.packetSize;
  }
  // With 3200-byte packets, 7000 pending bytes give two packets and leave 600.
  pending_.erase(0, at);
}

}  // namespace vantora::wm
