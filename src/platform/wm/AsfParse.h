#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vantora::wm {

// What the network sink needs to know of an ASF header: where it ends (the
// header object plus the 50-byte start of the data object), the fixed data
// packet size and which stream carries video.
struct AsfHeaderInfo {
  std::size_t headerSize = 0;  // header object + data object start
  std::uint32_t packetSize = 0;
  int videoStream = 0;  // 0 when the stream has no video
};

inline constexpr std::size_t kAsfDataObjectStart = 50;

// Parses a complete header; nothing when the bytes are not (yet) one.
std::optional<AsfHeaderInfo> ParseAsfHeader(const std::uint8_t* data, std::size_t size);

// True when a data packet begins a key frame of `videoStream` (any packet
// does when there is no video), so a new client can start with it.
bool AsfPacketStartsKeyFrame(const std::uint8_t* packet, std::size_t size, int videoStream);

// A padded data packet states its whole length, padding included, as
// players read it; the muxer states the length before the padding in the
// last packet of a file. True when the packet was corrected.
bool StatePaddedPacketLength(std::uint8_t* packet, std::size_t size);

}  // namespace vantora::wm
