// The muxer's output as the network sink cuts it up: the header parser, the
// packet key-frame test, the splitter fed in pieces with the live header it
// makes, and a new player's first packets.

#include <algorithm>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "platform/wm/AsfClientStart.h"
#include "platform/wm/AsfLiveHeader.h"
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
  std::size_t rawHeaderSize = 0, packetSize = 0, packetBytes = 0;
  std::unique_ptr<AsfClientStart> client;
  AsfSplitter splitter(
      AsfContentDescription{QStringLiteral("Title"), {}, {}, QStringLiteral("Description")},
      [&](std::string header, const AsfHeaderInfo& info) {
        FUZZ_CHECK(rawHeaderSize == 0);
        // The live header the players get reads as a header of the same
        // packets.
        const auto live = ParseAsfHeader(reinterpret_cast<const std::uint8_t*>(header.data()), header.size());
        FUZZ_CHECK(live && live->packetSize == info.packetSize && live->headerSize == header.size());
        rawHeaderSize = info.headerSize;
        packetSize = info.packetSize;
        client = std::make_unique<AsfClientStart>(AsfStreamNumbers(header), info.videoStream, info.packetSize);
      },
      [&](std::string packet, bool) {
        FUZZ_CHECK(rawHeaderSize > 0 && packet.size() == packetSize);
        packetBytes += packet.size();
        // A new player's first packets are trimmed, never grown.
        if (const auto taken = client->Take(std::make_shared<const std::string>(packet)))
          FUZZ_CHECK(taken->size() == packetSize);
      });
  for (std::size_t at = 0; at < size; at += piece) splitter.Feed(data + at, std::min(piece, size - at));
  FUZZ_CHECK(rawHeaderSize + packetBytes <= size);
  return 0;
}
