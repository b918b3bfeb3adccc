#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/wm/AsfLiveHeader.h"
#include "platform/wm/AsfParse.h"

namespace vantora::wm {

// Cuts the live muxer's byte stream into the header, made into a live
// broadcast's header, and whole data packets.
class AsfSplitter {
 public:
  using HeaderFn = std::function<void(std::string header, const AsfHeaderInfo& info)>;
  using PacketFn = std::function<void(std::string packet, bool keyFrame)>;

  AsfSplitter(AsfContentDescription texts, HeaderFn onHeader, PacketFn onPacket);
  void Feed(const std::uint8_t* data, std::size_t size);

 private:
  AsfContentDescription texts_;
  HeaderFn onHeader_;
  PacketFn onPacket_;
  std::string pending_;
  bool haveHeader_ = false;
  AsfHeaderInfo info_;
};

}  // namespace vantora::wm
