#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantora::wm {

// Framing of the Windows Media HTTP streaming protocol: every packet starts
// with '$', its type and the length of what follows; $H and $D carry an
// 8-byte data-packet header (location, incarnation, AF flags, size).
inline constexpr std::size_t kWmspDataHeader = 12;  // framing + data-packet header
inline constexpr std::size_t kWmspMaxPayload = 65535 - 8;

// The 12 bytes in front of one ASF data packet.
std::string WmspDataPrefix(std::uint32_t packetNumber, std::uint8_t sequence, std::size_t payloadSize);

// The whole header as one or more $H packets.
std::string WmspHeaderPackets(const std::string& asfHeader);

// The end-of-stream packet with its reason code.
std::string WmspEndPacket(std::uint32_t reason);

}  // namespace vantora::wm
