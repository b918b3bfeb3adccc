/*
 * Turns byte runs of any length into 188-byte packets and sorts them by PID to decide where one
 * segment ends and the next begins. Add reassembles packets for Packet, which learns the PMT's PID
 * from the PAT, then the stream PIDs through ReadPmt. No segment opens until both tables have been
 * seen. State carries over between calls, so bytes must arrive in stream order.
 */
#include "platform/wm/TsSegmenter.h"

namespace vantora::wm {
namespace {

constexpr std::size_t kPacket = 188;
constexpr std::uint8_t kSync = 0x47;
// A PTS has 33 bits at 90 kHz, so it starts over after about 26.5 hours.
constexpr std::int64_t kPtsWrap = std::int64_t{1} << 33;
// A segment is cut at the first random-access point this close to the
// target: key frames come once a target, give or take a picture.
constexpr double kCutSlack = 0.1;
// Stream types of the PMT.
constexpr std::uint8_t kH264 = 0x1b;
constexpr std::uint8_t kAdtsAac = 0x0f;

int PidOf(const std::uint8_t* p) { return ((p[1] & 0x1f) << 8) | p[2]; }
bool StartsUnit(const std::uint8_t* p) { return (p[1] & 0x40) != 0; }

// Where the payload begins, or kPacket when there is none.
std::size_t PayloadOffset(const std::uint8_t* p) {
  const int control = (p[3] >> 4) & 3;
  if (!(control & 1)) return kPacket;
  std::size_t offset = 4;
  if (control & 2) offset += 1 + p[4];
  return offset < kPacket ? offset : kPacket;
}

bool RandomAccess(const std::uint8_t* p) {
  const int control = (p[3] >> 4) & 3;
  // An adaptation field of length zero has no flags byte, so p[5] would already be payload.
  return (control & 2) && p[4] > 0 && (p[5] & 0x40);
}

// The PTS of a PES that starts in this packet.
std::optional<std::int64_t> PtsOf(const std::uint8_t* p) {
  const std::size_t o = PayloadOffset(p);
  if (o + 14 > kPacket) return std::nullopt;
  const std::uint8_t* h = p + o;
  if (h[0] != 0 || h[1] != 0 || h[2] != 1 || !(h[7] & 0x80)) return std::nullopt;
  const std::uint8_t* t = h + 9;
  return (std::int64_t{t[0] & 0x0e} << 29) | (std::int64_t{t[1]} << 22) | (std::int64_t{t[2] & 0xfe} << 14) |
         (std::int64_t{t[3]} << 7) | (t[4] >> 1);
}

}  // namespace

void TsSegmenter::Add(const std::uint8_t* data, std::size_t size, std::vector<TsSegment>& done) {
  std::size_t i = 0;
  if (!partial_.empty()) {
    const std::size_t need = kPacket - partial_.size();
    const std::size_t take = need < size ? need : size;
    partial_.append(reinterpret_cast<const char*>(data), take);
    i = take;
    if (partial_.size() < kPacket) return;
    Packet(reinterpret_cast<const std::uint8_t*>(partial_.data()), done);
    partial_.clear();
  }
  for (; i + kPacket <= size; i += kPacket) Packet(data + i, done);
  if (i < size) partial_.assign(reinterpret_cast<const char*>(data + i), size - i);
}

void TsSegmenter::ReadPmt(const std::uint8_t* p) {
  std::size_t o = PayloadOffset(p);
  if (o >= kPacket) return;
  o += 1 + p[o];  // pointer field
  if (o + 12 > kPacket || p[o] != 0x02) return;
  const std::size_t sectionEnd = o + 3 + (((p[o + 1] & 0x0f) << 8) | p[o + 2]) - 4;  // before the CRC
  std::size_t e = o + 12 + (((p[o + 10] & 0x0f) << 8) | p[o + 11]);
  // An entry is five bytes plus its descriptors: with 6 descriptor bytes the next one starts 11
  // further on. Both bounds are needed, since a section may run past this packet.
  for (; e + 5 <= sectionEnd && e + 5 <= kPacket; e += 5 + (((p[e + 3] & 0x0f) << 8) | p[e + 4])) {
    const int pid = ((p[e + 1] & 0x1f) << 8) | p[e + 2];
    if (p[e] == kH264) videoPid_ = pid;
    if (p[e] == kAdtsAac) audioPid_ = pid;
  }
}

void TsSegmenter::Packet(const std::uint8_t* p, std::vector<TsSegment>& done) {
  if (p[0] != kSync) return;
  const int pid = PidOf(p);
  const auto* bytes = reinterpret_cast<const char*>(p);
  if (pid == 0 && StartsUnit(p)) {
    pat_.assign(bytes, kPacket);
    const std::size_t o = PayloadOffset(p);
    if (o + 1 + 12 <= kPacket) {
      const std::uint8_t* s = p + o + 1 + p[o];
      // Takes the PID from the first entry of the PAT's program loop.
      if (s + 12 <= p + kPacket) pmtPid_ = ((s[10] & 0x1f) << 8) | s[11];
    }
  } else if (pid == pmtPid_ && StartsUnit(p)) {
    pmt_.assign(bytes, kPacket);
    ReadPmt(p);
  }
  const bool point = StartsUnit(p) && !pat_.empty() && !pmt_.empty() &&
                     ((pid == videoPid_ && RandomAccess(p)) || (videoPid_ < 0 && pid == audioPid_));
  if (point) {
    if (const std::optional<std::int64_t> pts = PtsOf(p)) {
      // Adding the wrap before the modulo keeps the difference right when the clock starts over:
      // from 2^33 - 90000 to 90000 gives 180000 ticks, 2 seconds.
      const double elapsed = static_cast<double>((*pts - startPts_ + kPtsWrap) % kPtsWrap) / 90000.0;
      // With a target of 2 seconds, a point at 1.96 cuts and one at 1.5 stays inside the segment.
      if (!started_ || elapsed >= target_ - kCutSlack) {
        if (started_) done.push_back({std::move(current_), elapsed});
        current_ = pat_ + pmt_;
        started_ = true;
        startPts_ = *pts;
      }
    }
  }
  // Comes after the cut, so the random-access packet opens the new segment instead of ending the
  // old one.
  if (started_) current_.append(bytes, kPacket);
}

}  // namespace vantora::wm
