#pragma once

// The capture cards of a device description: a card's V4L2 nodes grouped by
// the bus they sit on, with the node that delivers its MPEG stream (a
// hardware encoder), the node that delivers pictures, the node that carries
// its inputs and tuner, and the ALSA capture devices of the same card; and
// the path its pictures take into a graph.

#include <functional>
#include <optional>
#include <vector>

#include "platform/graph/DeviceDescription.h"

namespace vantora::detail {

enum class CardPath {
  Raw,          // uncompressed pictures through the raw chain
  Decoded,      // compressed pictures (MJPEG, H.264) decoded before the raw chain
  MpegEncoder,  // an MPEG stream demultiplexed and decoded by the encoder graph
  Refused,      // nothing the program can read
};

struct CardSound {
  int card = 0;
  int device = 0;
  QString name;
};

struct CaptureCard {
  QString name;  // as the card's first capture node reports it
  QString driver;
  QString busInfo;
  CardPath path = CardPath::Refused;
  std::optional<V4l2NodeDescription> mpegNode;
  std::optional<V4l2NodeDescription> pictureNode;
  std::optional<V4l2NodeDescription> controlNode;  // inputs, tuner, standards
  std::vector<QByteArray> otherNodes;              // radio, VBI, metadata, outputs
  std::uint32_t pictureFormat = 0;                 // the picture node's format used
  // An MPEG card whose pictures cannot be read beside the encoder: why its
  // LIVE preview is not available.
  QString livePreviewNote;
  QString refusal;  // Refused: the message, naming the format
  std::vector<CardSound> sound;
  std::optional<SoundCardDescription> soundCard;  // the card's own, with its mixer controls
};

// True when the framework can decode pictures in the format.
using DecoderCheck = std::function<bool(std::uint32_t fourcc)>;

std::vector<CaptureCard> GroupCaptureCards(const DeviceDescription& description, const DecoderCheck& canDecode);

// The sound capture devices in the order they are offered: those of capture
// cards first, card by card, then every other one.
std::vector<CardSound> OfferedSoundCaptures(const DeviceDescription& description, const DecoderCheck& canDecode);

// How a format is named to the user: "H.264", "MJPEG", "HM12" ...
QString FormatName(std::uint32_t fourcc);

// What the framework reads a format as: "video/x-raw" with its format
// string, "image/jpeg", "video/x-h264" ...; empty media for formats it
// cannot read.
struct FrameworkFormat {
  const char* media = nullptr;
  const char* rawFormat = nullptr;
  bool compressed = false;
};
FrameworkFormat FrameworkFormatOf(std::uint32_t fourcc);

}  // namespace vantora::detail
