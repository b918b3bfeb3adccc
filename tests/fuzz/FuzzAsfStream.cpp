// The muxer's output as the network sink cuts it up: the header parser, the
// packet key-frame test and the splitter fed in pieces.

#include <algorithm>
#include <string>

#include "FuzzCheck.h"
#include "platform/wm/AsfParse.h"
#include "platform/wm/AsfSplitter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantora::wm;
  if (const auto info = ParseAsfHeader(data, size)) {
    FUZZ_CHECK(info->headerSize <= size);
    FUZZ_CHECK(info->packetSize > 0);
    FUZZ_CHECK(info->videoStream >= 0 && info->videoStream < 128);
  }
  if (size > 0) AsfPacketStartsKeyFrame(data + 1, size - 1, data[0] & 0x7F);

  // The first byte sets the piece size, so the fuzzer also varies where the
  // muxer's buffers end.
  const std::size_t piece = size > 0 ? 1 + data[0] % 97 : 1;
  std::size_t headerSize = 0, packetSize = 0, packetBytes = 0;
  AsfSplitter splitter(
      [&](std::string header, const AsfHeaderInfo& info) {
        FUZZ_CHECK(headerSize == 0);
        FUZZ_CHECK(header.size() == info.headerSize);
        headerSize = header.size();
        packetSize = info.packetSize;
      },
      [&](std::string packet, bool) {
        FUZZ_CHECK(headerSize > 0 && packet.size() == packetSize);
        packetBytes += packet.size();
      });
  for (std::size_t at = 0; at < size; at += piece) splitter.Feed(data + at, std::min(piece, size - at));
  FUZZ_CHECK(headerSize + packetBytes <= size);
  return 0;
}
