#include "platform/wm/AsfClientStart.h"

#include <cstdint>
#include <optional>

namespace vantora::wm {
namespace {

// A stream that never shows a start within this many packets is given up
// on, so a client is never held in the cutting state for good.
constexpr int kMaxCutPackets = 512;
constexpr int kWordCode = 2;

int FieldBytes(int code) { return code == 3 ? 4 : code; }

struct Payload {
  std::size_t begin = 0;  // stream number byte
  std::size_t end = 0;    // past its data
  int stream = 0;
  bool key = false;
  bool objectStart = false;
};

// One data packet taken apart: its fixed parts and its payloads.
struct ParsedPacket {
  std::size_t errorCorrection = 0;  // bytes before the length flags
  std::uint8_t lengthFlags = 0;
  std::uint8_t propertyFlags = 0;
  std::uint32_t packetLength = 0;
  std::uint32_t sequence = 0;
  std::size_t timing = 0;  // where send time and duration begin
  bool multiple = false;
  std::uint8_t payloadFlags = 0;
  std::vector<Payload> payloads;
};

class Reader {
 public:
  Reader(const std::string& bytes, std::size_t limit) : b_(bytes), end_(limit) {}
  std::size_t At() const { return at_; }
  bool Skip(std::size_t n) {
    if (end_ - at_ < n) return false;
    at_ += n;
    return true;
  }
  bool Take(int code, std::uint32_t& value) {
    const int n = FieldBytes(code);
    if (end_ - at_ < static_cast<std::size_t>(n)) return false;
    value = 0;
    for (int i = n - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(b_[at_ + i]);
    at_ += n;
    return true;
  }
  bool Byte(std::uint8_t& v) {
    if (at_ >= end_) return false;
    v = static_cast<std::uint8_t>(b_[at_++]);
    return true;
  }

 private:
  const std::string& b_;
  std::size_t end_;
  std::size_t at_ = 0;
};

std::optional<ParsedPacket> Parse(const std::string& bytes, int videoStream) {
  ParsedPacket p;
  Reader r(bytes, bytes.size());
  const auto first = bytes.empty() ? 0 : static_cast<std::uint8_t>(bytes[0]);
  if ((first & 0x80) && !r.Skip(1 + (first & 0x0F))) return std::nullopt;
  p.errorCorrection = r.At();
  std::uint32_t padding = 0;
  if (!r.Byte(p.lengthFlags) || !r.Byte(p.propertyFlags) || !r.Take((p.lengthFlags >> 5) & 3, p.packetLength) ||
      !r.Take((p.lengthFlags >> 1) & 3, p.sequence) || !r.Take((p.lengthFlags >> 3) & 3, padding))
    return std::nullopt;
  p.timing = r.At();
  if (!r.Skip(6)) return std::nullopt;
  const std::size_t length = p.packetLength ? p.packetLength : bytes.size();
  if (length > bytes.size() || padding > length) return std::nullopt;
  // A packet shorter than the fixed size may carry its padding after its
  // stated length (the muxer writes such packets when it sends one early).
  const std::size_t contentEnd = length < bytes.size() && length + padding == bytes.size() ? length : length - padding;
  p.multiple = p.lengthFlags & 1;
  int count = 1;
  if (p.multiple) {
    if (!r.Byte(p.payloadFlags)) return std::nullopt;
    count = p.payloadFlags & 0x3F;
  }
  const int replicatedCode = p.propertyFlags & 3;
  const int offsetCode = (p.propertyFlags >> 2) & 3;
  const int objectCode = (p.propertyFlags >> 4) & 3;
  for (int i = 0; i < count; ++i) {
    Payload payload;
    payload.begin = r.At();
    std::uint8_t streamByte = 0;
    std::uint32_t object = 0, offset = 0, replicated = 0, size = 0;
    if (!r.Byte(streamByte) || !r.Take(objectCode, object) || !r.Take(offsetCode, offset) ||
        !r.Take(replicatedCode, replicated) || !r.Skip(replicated))
      return std::nullopt;
    payload.stream = streamByte & 0x7F;
    payload.key = streamByte & 0x80;
    // Compressed payloads (replicated length 1) hold whole objects.
    const bool whole = replicated == 1 || offset == 0;
    payload.objectStart = whole && (payload.stream != videoStream || payload.key);
    if (p.multiple) {
      if (!r.Take(p.payloadFlags >> 6, size) || !r.Skip(size)) return std::nullopt;
    } else {
      if (r.At() > contentEnd) return std::nullopt;
      r.Skip(contentEnd - r.At());
    }
    payload.end = r.At();
    if (payload.end > contentEnd) return std::nullopt;
    p.payloads.push_back(payload);
  }
  return p;
}

void PutField(std::string& out, int code, std::uint32_t value) {
  for (int i = 0; i < FieldBytes(code); ++i, value >>= 8) out.push_back(static_cast<char>(value & 0xFF));
}

// A packet of multiple payloads with only `kept` of them, padded to its size
// again; nothing when it would not fit.
std::optional<std::string> Rebuild(const std::string& bytes, const ParsedPacket& p, const std::vector<Payload>& kept,
                                   std::size_t packetSize) {
  std::size_t content = 0;
  for (const Payload& k : kept) content += k.end - k.begin;
  const int lengthCode = (p.lengthFlags >> 5) & 3;
  const int sequenceCode = (p.lengthFlags >> 1) & 3;
  const std::size_t fixed =
      p.errorCorrection + 2 + FieldBytes(lengthCode) + FieldBytes(sequenceCode) + FieldBytes(kWordCode) + 6 + 1;
  if (fixed + content > packetSize || packetSize > 0xFFFF) return std::nullopt;
  std::string out = bytes.substr(0, p.errorCorrection);
  // The padding length as a word: the cut packet has more padding than before.
  out.push_back(static_cast<char>((p.lengthFlags & ~0x18) | (kWordCode << 3)));
  out.push_back(static_cast<char>(p.propertyFlags));
  PutField(out, lengthCode, static_cast<std::uint32_t>(packetSize));
  PutField(out, sequenceCode, p.sequence);
  PutField(out, kWordCode, static_cast<std::uint32_t>(packetSize - fixed - content));
  out.append(bytes, p.timing, 6);
  out.push_back(static_cast<char>((p.payloadFlags & 0xC0) | static_cast<int>(kept.size())));
  for (const Payload& k : kept) out.append(bytes, k.begin, k.end - k.begin);
  out.resize(packetSize, '\0');
  return out;
}

}  // namespace

AsfClientStart::AsfClientStart(std::vector<int> streams, int videoStream, std::size_t packetSize)
    : waiting_(streams.begin(), streams.end()), videoStream_(videoStream), packetSize_(packetSize),
      packetsLeft_(kMaxCutPackets) {}

bool AsfClientStart::Done() const { return waiting_.empty() || packetsLeft_ <= 0; }

AsfClientStart::Bytes AsfClientStart::Take(const Bytes& packet) {
  if (Done()) return packet;
  --packetsLeft_;
  const auto parsed = Parse(*packet, videoStream_);
  if (!parsed) return nullptr;
  std::vector<Payload> kept;
  const auto videoBegun = [&] { return videoStream_ == 0 || !waiting_.count(videoStream_); };
  for (const Payload& p : parsed->payloads) {
    // Nothing comes before the first video key frame.
    if (waiting_.count(p.stream) && p.objectStart && (p.stream == videoStream_ || videoBegun()))
      waiting_.erase(p.stream);
    if (!waiting_.count(p.stream) && videoBegun()) kept.push_back(p);
  }
  if (kept.empty()) return nullptr;
  if (kept.size() == parsed->payloads.size()) return packet;
  // Only a packet of multiple payloads can lose some and keep others.
  auto rebuilt = Rebuild(*packet, *parsed, kept, packetSize_);
  if (!rebuilt) return nullptr;
  return std::make_shared<const std::string>(std::move(*rebuilt));
}

}  // namespace vantora::wm
