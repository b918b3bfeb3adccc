/*
 * Builds the byte strings that frame an ASF stream as WMSP packets, with numbers written low byte
 * first on every host. Header packets come out complete, while for a data packet the caller gets
 * the 12-byte prefix and sends the payload after it.
 */
#include "platform/wm/WmspFraming.h"

#include <algorithm>

namespace vantora::wm {
namespace {

void Put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::string DataPacketStart(char type, std::uint32_t location, std::uint8_t afFlags, std::size_t payloadSize) {
  // The 8 covers the fields from location to the second size. The largest payload, 65527 bytes,
  // gives 65535, which just fits 16 bits.
  const auto mmsSize = static_cast<std::uint32_t>(payloadSize + 8);
  std::string out;
  out.reserve(kWmspDataHeader);
  out.push_back('$');
  out.push_back(type);
  Put16(out, mmsSize);  // counted from the end of the framing header
  Put32(out, location);
  out.push_back(0);  // incarnation
  out.push_back(static_cast<char>(afFlags));
  Put16(out, mmsSize);
  return out;
}

}  // namespace

std::string WmspDataPrefix(std::uint32_t packetNumber, std::uint8_t sequence, std::size_t payloadSize) {
  return DataPacketStart('D', packetNumber, sequence, payloadSize);
}

std::string WmspHeaderPackets(const std::string& asfHeader) {
  std::string out;
  // Rounds up, so 70000 bytes make two packets of 65527 and 4473. An empty header still makes one.
  const std::size_t pieces = std::max<std::size_t>(1, (asfHeader.size() + kWmspMaxPayload - 1) / kWmspMaxPayload);
  for (std::size_t i = 0; i < pieces; ++i) {
    const std::size_t at = i * kWmspMaxPayload;
    const std::size_t n = std::min(kWmspMaxPayload, asfHeader.size() - at);
    std::uint8_t flags = 0;
    if (i == 0) flags |= 0x04;
    // A lone packet is both first and last and carries 0x0C.
    if (i + 1 == pieces) flags |= 0x08;
    out += DataPacketStart('H', static_cast<std::uint32_t>(i), flags, n);
    out.append(asfHeader, at, n);
  }
  return out;
}

std::string WmspEndPacket(std::uint32_t reason) {
  std::string out{"$E"};
  Put16(out, 4);
  Put32(out, reason);
  return out;
}

}  // namespace vantora::wm
