/*
 * Reads ASF headers and data packets in place. ParseAsfHeader finds the header's end, the packet
 * size and the first video stream; AsfPacketStartsKeyFrame takes that stream number and steps
 * through one packet's payloads with Take, which moves the cursor it is given.
 * StatePaddedPacketLength is the one that writes, into the packet's own length field.
 */
#include "platform/wm/AsfParse.h"

#include "platform/wm/AsfGuids.h"

namespace vantora::wm {
namespace {

using asf::IsGuid;
using asf::kDataObject;
using asf::kFileProperties;
using asf::kHeaderObject;
using asf::kStreamProperties;
using asf::kVideoMedia;
using asf::Le;

// Field sizes coded in two bits: none, byte, word, dword.
int FieldBytes(int code) { return code == 3 ? 4 : code; }

// Reads a length-coded field; false when it runs past the end.
bool Take(const std::uint8_t*& p, const std::uint8_t* end, int code, std::uint32_t& value) {
  const int n = FieldBytes(code);
  if (end - p < n) return false;
  value = static_cast<std::uint32_t>(Le(p, n));
  p += n;
  return true;
}

// The size of the header object alone, once its first 24 bytes are there.
std::optional<std::uint64_t> AsfHeaderObjectSize(const std::uint8_t* data, std::size_t size) {
  if (size < 24 || !IsGuid(data, kHeaderObject)) return std::nullopt;
  return Le(data + 16, 8);
}

}  // namespace

std::optional<AsfHeaderInfo> ParseAsfHeader(const std::uint8_t* data, std::size_t size) {
  const auto objectSize = AsfHeaderObjectSize(data, size);
  // The size is held to what is there before the next line adds 50 to it, so that sum cannot wrap.
  if (!objectSize || *objectSize < 30 || *objectSize > size) return std::nullopt;
  if (size < *objectSize + kAsfDataObjectStart || !IsGuid(data + *objectSize, kDataObject)) return std::nullopt;
  AsfHeaderInfo info;
  info.headerSize = static_cast<std::size_t>(*objectSize) + kAsfDataObjectStart;
  // The lengths are read from the bytes, so they are compared with what is
  // left rather than added to a position, where a crafted one would wrap.
  std::size_t at = 30;
  // Fewer than 24 bytes left cannot hold an object head; they end the walk without an error.
  while (*objectSize - at >= 24) {
    const std::uint8_t* obj = data + at;
    const std::uint64_t len = Le(obj + 16, 8);
    if (len < 24 || len > *objectSize - at) return std::nullopt;
    if (IsGuid(obj, kFileProperties) && len >= 96) info.packetSize = static_cast<std::uint32_t>(Le(obj + 92, 4));
    // The first video stream wins, as 0 means that none was found yet.
    if (IsGuid(obj, kStreamProperties) && len >= 74 && IsGuid(obj + 24, kVideoMedia) && info.videoStream == 0)
      info.videoStream = static_cast<int>(Le(obj + 72, 2) & 0x7F);
    at += static_cast<std::size_t>(len);
  }
  // AsfSplitter::Feed steps by this size and would loop without end on 0.
  if (info.packetSize == 0) return std::nullopt;
  return info;
}

bool StatePaddedPacketLength(std::uint8_t* packet, std::size_t size) {
  if (size < 24 || IsGuid(packet, kHeaderObject)) return false;
  std::uint8_t* p = packet;
  if (*p & 0x80) p += 1 + (*p & 0x0F);  // error correction data
  if (packet + size - p < 8) return false;
  const int lengthCode = (p[0] >> 5) & 3;
  const int bytes = FieldBytes(lengthCode);
  if (bytes == 0) return false;
  std::uint8_t* field = p + 2;
  const std::uint64_t stated = Le(field, bytes);
  // Only a stated length below the real size is replaced, and only if the new one fits the field:
  // 300 does not fit one byte. With a size of 3200 a two-byte field becomes 80 0C.
  if (stated >= size || (bytes == 1 && size > 0xFF) || (bytes == 2 && size > 0xFFFF)) return false;
  for (int i = 0; i < bytes; ++i) field[i] = static_cast<std::uint8_t>(size >> (8 * i));
  return true;
}

bool AsfPacketStartsKeyFrame(const std::uint8_t* packet, std::size_t size, int videoStream) {
  if (videoStream == 0) return true;
  const std::uint8_t* p = packet;
  const std::uint8_t* end = packet + size;
  if (p == end) return false;
  if (*p & 0x80) {  // error correction data
    const int skip = 1 + (*p & 0x0F);
    if (end - p < skip) return false;
    p += skip;
  }
  if (end - p < 2) return false;
  const std::uint8_t lengthFlags = p[0];
  const std::uint8_t propertyFlags = p[1];
  p += 2;
  std::uint32_t ignored = 0;
  // The fields lie in the order packet length, sequence, padding length, though their codes sit at
  // bits 5, 1 and 3. The values do not matter here, but the cursor must pass them to reach the
  // payloads.
  if (!Take(p, end, (lengthFlags >> 5) & 3, ignored) || !Take(p, end, (lengthFlags >> 1) & 3, ignored) ||
      !Take(p, end, (lengthFlags >> 3) & 3, ignored))
    return false;
  if (end - p < 6) return false;
  p += 6;  // send time and duration
  const bool multiple = lengthFlags & 1;
  int payloads = 1;
  int payloadLengthCode = 0;
  if (multiple) {
    if (p == end) return false;
    // The low 6 bits count the payloads, the top 2 code the width of their length fields: 0x82 is
    // two payloads with word lengths.
    payloads = *p & 0x3F;
    payloadLengthCode = (*p >> 6) & 3;
    ++p;
  }
  const int replicatedCode = propertyFlags & 3;
  const int offsetCode = (propertyFlags >> 2) & 3;
  const int objectCode = (propertyFlags >> 4) & 3;
  for (int i = 0; i < payloads; ++i) {
    if (p == end) return false;
    const int stream = *p & 0x7F;
    const bool key = *p & 0x80;
    ++p;
    std::uint32_t object = 0, offset = 0, replicated = 0, length = 0;
    if (!Take(p, end, objectCode, object) || !Take(p, end, offsetCode, offset) ||
        !Take(p, end, replicatedCode, replicated))
      return false;
    // In a compressed payload the offset field does not hold an offset, so it need not be 0 below.
    const bool compressed = replicated == 1;
    if (end - p < static_cast<std::ptrdiff_t>(replicated)) return false;
    p += replicated;
    if (stream == videoStream && key && (compressed || offset == 0)) return true;
    // A single payload has no length field and nothing follows it.
    if (!multiple) return false;
    if (!Take(p, end, payloadLengthCode, length) || end - p < static_cast<std::ptrdiff_t>(length)) return false;
    p += length;
  }
  return false;
}

}  // namespace vantora::wm
