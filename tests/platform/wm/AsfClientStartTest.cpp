// A joining client's first packets: the stream as the muxer writes it, with
// a packet shorter than the fixed size that carries its padding after its
// stated length (the muxer sends one early that way).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wm/AsfClientStart.h"

namespace vantora::wm {
namespace {

constexpr std::size_t kPacketSize = 200;
constexpr int kAudio = 1;
constexpr int kVideo = 2;

struct Part {
  int stream;
  bool key;
  int object;
  std::uint32_t offset;
  std::uint32_t objectSize;
  std::string data;
};

void Put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i, value >>= 8) out.push_back(static_cast<char>(value & 0xFF));
}

// A multiple-payload packet with word lengths, as the muxer writes them;
// `padAfterLength` states the length without the padding that follows.
std::string Packet(const std::vector<Part>& parts, bool padAfterLength) {
  std::string body;
  for (const Part& p : parts) {
    body.push_back(static_cast<char>(p.stream | (p.key ? 0x80 : 0)));
    Put(body, static_cast<std::uint32_t>(p.object), 1);
    Put(body, p.offset, 4);
    Put(body, 8, 1);
    Put(body, p.objectSize, 4);
    Put(body, 0, 4);
    Put(body, static_cast<std::uint32_t>(p.data.size()), 2);
    body += p.data;
  }
  const std::size_t fixed = 3 + 2 + 2 + 2 + 6 + 1;
  const auto padding = static_cast<std::uint32_t>(kPacketSize - fixed - body.size());
  std::string out("\x82\x00\x00", 3);
  out.push_back(static_cast<char>(0x51));
  out.push_back(static_cast<char>(0x5D));
  Put(out, static_cast<std::uint32_t>(padAfterLength ? kPacketSize - padding : kPacketSize), 2);
  Put(out, padding, 2);
  Put(out, 0, 6);
  out.push_back(static_cast<char>(0x80 | parts.size()));
  out += body;
  out.resize(kPacketSize, '\0');
  return out;
}

TEST(AsfClientStart, KeyFrameGoesOnIntoAPacketPaddedAfterItsLength) {
  for (const bool padAfterLength : {false, true}) {
    SCOPED_TRACE(padAfterLength);
    const std::string first =
        Packet({{kAudio, true, 1, 10, 20, std::string(10, 'a')}, {kVideo, true, 5, 0, 60, std::string(40, 'K')}}, false);
    const std::string second = Packet({{kVideo, true, 5, 40, 60, std::string(20, 'K')},
                                       {kAudio, true, 2, 0, 20, std::string(20, 'b')},
                                       {kVideo, false, 6, 0, 30, std::string(30, 'd')}},
                                      padAfterLength);
    AsfClientStart start({kAudio, kVideo}, kVideo, kPacketSize);
    const auto opened = start.Take(std::make_shared<const std::string>(first));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->find('a'), std::string::npos) << "audio starts with an object of its own";
    const auto next = start.Take(std::make_shared<const std::string>(second));
    ASSERT_TRUE(next) << "the rest of the key frame reaches the client";
    EXPECT_NE(next->find(std::string(20, 'K')), std::string::npos);
    EXPECT_NE(next->find(std::string(30, 'd')), std::string::npos);
    EXPECT_TRUE(start.Done());
  }
}

}  // namespace
}  // namespace vantora::wm
