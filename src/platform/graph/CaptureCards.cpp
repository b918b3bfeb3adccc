/*
 * Turns a flat device description into capture cards and chooses how each card's pictures are
 * read. GroupCaptureCards gathers the nodes by bus, drops groups in which nothing captures, has
 * Classify pick the encoder, picture and control nodes of the rest, and then attaches matching
 * sound cards. OfferedSoundCaptures runs that same grouping to put the cards' own sound first. One
 * table, kFormats, serves as name list, framework mapping and order of preference, so a change to
 * its rows or their order affects all three uses.
 */
#include "platform/graph/CaptureCards.h"

#include <linux/videodev2.h>

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace vantora::detail {
namespace {

// In order of preference: colour before grey, YUV before RGB.
struct KnownFormat {
  std::uint32_t fourcc;
  // Null media marks a format that has a name for messages but is not read as pictures.
  FrameworkFormat format;
  const char* name;
};

// PictureFormatOf walks the uncompressed rows from the top, so moving one changes which format is
// picked. The order of the compressed rows carries no preference.
const KnownFormat kFormats[] = {
    {V4L2_PIX_FMT_YUYV, {"video/x-raw", "YUY2", false}, "YUYV"},
    {V4L2_PIX_FMT_UYVY, {"video/x-raw", "UYVY", false}, "UYVY"},
    {V4L2_PIX_FMT_YVYU, {"video/x-raw", "YVYU", false}, "YVYU"},
    {V4L2_PIX_FMT_NV12, {"video/x-raw", "NV12", false}, "NV12"},
    {V4L2_PIX_FMT_NV21, {"video/x-raw", "NV21", false}, "NV21"},
    {V4L2_PIX_FMT_NV16, {"video/x-raw", "NV16", false}, "NV16"},
    {V4L2_PIX_FMT_YUV420, {"video/x-raw", "I420", false}, "YU12"},
    {V4L2_PIX_FMT_YVU420, {"video/x-raw", "YV12", false}, "YV12"},
    {V4L2_PIX_FMT_YUV422P, {"video/x-raw", "Y42B", false}, "422P"},
    {V4L2_PIX_FMT_YUV411P, {"video/x-raw", "Y41B", false}, "411P"},
    {V4L2_PIX_FMT_RGB24, {"video/x-raw", "RGB", false}, "RGB3"},
    {V4L2_PIX_FMT_BGR24, {"video/x-raw", "BGR", false}, "BGR3"},
    {V4L2_PIX_FMT_RGB565, {"video/x-raw", "RGB16", false}, "RGBP"},
    {V4L2_PIX_FMT_XBGR32, {"video/x-raw", "BGRx", false}, "XR24"},
    {V4L2_PIX_FMT_GREY, {"video/x-raw", "GRAY8", false}, "GREY"},
    {V4L2_PIX_FMT_MJPEG, {"image/jpeg", nullptr, true}, "MJPEG"},
    {V4L2_PIX_FMT_JPEG, {"image/jpeg", nullptr, true}, "JPEG"},
    {V4L2_PIX_FMT_H264, {"video/x-h264", nullptr, true}, "H.264"},
    {V4L2_PIX_FMT_HEVC, {"video/x-h265", nullptr, true}, "H.265"},
    {V4L2_PIX_FMT_VP8, {"video/x-vp8", nullptr, true}, "VP8"},
    {V4L2_PIX_FMT_DV, {"video/x-dv", nullptr, true}, "DV"},
    // Streams and tiled pictures the raw chain cannot take.
    {V4L2_PIX_FMT_MPEG, {nullptr, nullptr, true}, "MPEG"},
    {V4L2_PIX_FMT_HM12, {nullptr, nullptr, false}, "HM12"},
};

// The result points into the static table and stays valid; null means the format is not listed,
// and both callers have a fallback for it.
const KnownFormat* Known(std::uint32_t fourcc) {
  for (const KnownFormat& k : kFormats)
    if (k.fourcc == fourcc) return &k;
  return nullptr;
}

// A capability bit alone is not enough: a node that lists no formats counts as not capturing and
// ends up in otherNodes.
bool Captures(const V4l2NodeDescription& node) {
  return (node.deviceCaps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) && !node.formats.empty();
}

// The format a node's pictures are read in: the preferred raw one it
// offers, else the first compressed one the framework decodes; 0 when none.
std::uint32_t PictureFormatOf(const V4l2NodeDescription& node, const DecoderCheck& canDecode, bool& decoded) {
  // The table is the outer loop, so its order decides and not the order in which the driver lists
  // formats: a node listing RGB3 and then YUYV is read as YUYV.
  for (const KnownFormat& k : kFormats)
    if (k.format.media && !k.format.compressed && node.Offers(k.fourcc)) {
      decoded = false;
      return k.fourcc;
    }
  // Among compressed formats the node's own order decides. An empty canDecode accepts none of
  // them, and MPEG is passed over because its media is null.
  for (const V4l2FormatDescription& f : node.formats) {
    const FrameworkFormat format = FrameworkFormatOf(f.fourcc);
    if (format.media && format.compressed && canDecode && canDecode(f.fourcc)) {
      decoded = true;
      return f.fourcc;
    }
  }
  // Here decoded keeps the value the caller gave it, so it means something only with a nonzero
  // result.
  return 0;
}

// Names are listed once each, in the node's order, since different codes may share a name.
QString FormatList(const V4l2NodeDescription& node) {
  QStringList names;
  for (const V4l2FormatDescription& f : node.formats)
    if (!names.contains(FormatName(f.fourcc))) names.append(FormatName(f.fourcc));
  return names.join(QStringLiteral(", "));
}

// The functions of one PCI device are one card (cx88 puts its pictures, its
// MPEG encoder and its sound on functions 0, 2 and 1): "PCI:0000:05:00.2"
// is on the card "PCI:0000:05:00".
QString CardBus(const QString& busInfo) {
  // Only a single function digit from 0 to 7 after a PCI address is cut off; bus info of any other
  // shape is returned unchanged and must then match as a whole.
  static const QRegularExpression function(QStringLiteral("^(PCI:[0-9a-fA-F:]+)\\.[0-7]$"));
  const QRegularExpressionMatch m = function.match(busInfo);
  return m.hasMatch() ? m.captured(1) : busInfo;
}

bool SameCard(const SoundCardDescription& sound, const CaptureCard& card) {
  // When both sides know their bus, it alone decides, and equal names on different buses do not
  // match.
  if (!sound.busInfo.isEmpty() && !card.busInfo.isEmpty()) return CardBus(sound.busInfo) == CardBus(card.busInfo);
  const QString cardName = card.name.trimmed().toLower();
  const QString soundName = sound.name.trimmed().toLower();
  // Every string contains the empty string, so without this check a nameless card would match
  // every sound card compared by name.
  if (cardName.isEmpty()) return false;
  // The sound card's short name must have at least 4 characters before it is looked for inside the
  // card's name, because a very short one would turn up in unrelated names.
  return sound.longName.toLower().contains(cardName) || soundName.contains(cardName) ||
         (soundName.size() >= 4 && cardName.contains(soundName));
}

// At least one of the nodes must capture, since capture.front() is read without a check;
// GroupCaptureCards ensures this before the call.
CaptureCard Classify(const std::vector<const V4l2NodeDescription*>& nodes, const DecoderCheck& canDecode) {
  CaptureCard card;
  std::vector<const V4l2NodeDescription*> capture;
  for (const V4l2NodeDescription* node : nodes) {
    if (!Captures(*node)) {
      card.otherNodes.push_back(node->path);
      continue;
    }
    capture.push_back(node);
    // The first node offering MPEG becomes the encoder. It is stored as a copy, so the card does
    // not depend on the description's lifetime.
    if (!card.mpegNode && node->Offers(V4L2_PIX_FMT_MPEG)) card.mpegNode = *node;
  }
  const V4l2NodeDescription& first = card.mpegNode ? *card.mpegNode : *capture.front();
  card.name = first.card;
  card.driver = first.driver;
  card.busInfo = first.busInfo;
  // Pictures: a node beside the encoder's; raw ones before decoded ones.
  const V4l2NodeDescription* unreadable = nullptr;
  bool decodedChoice = true;
  for (const V4l2NodeDescription* node : capture) {
    // The encoder's node is recognised by its path because the card holds a copy. It is skipped
    // even if it offers raw formats too, as the preview needs a node beside it.
    if (card.mpegNode && node->path == card.mpegNode->path) continue;
    bool decoded = false;
    const std::uint32_t format = PictureFormatOf(*node, canDecode, decoded);
    if (!format) {
      // The first unreadable node is remembered so that the preview note can name its path and
      // formats.
      if (!unreadable) unreadable = node;
      continue;
    }
    // A raw node replaces a decoded choice, but nothing replaces a raw one. With nodes giving
    // MJPEG, YUYV and NV12 in that order, the first is taken, the second replaces it and the third
    // is ignored.
    if (!card.pictureNode || (decodedChoice && !decoded)) {
      card.pictureNode = *node;
      card.pictureFormat = format;
      decodedChoice = decoded;
    }
  }
  // The node whose inputs and tuner drive the card: the encoder's, else the
  // pictures', else any that has inputs.
  for (const std::optional<V4l2NodeDescription>* candidate : {&card.mpegNode, &card.pictureNode})
    if (*candidate && !(*candidate)->inputs.empty() && !card.controlNode) card.controlNode = **candidate;
  // The last resort covers capturing nodes that were chosen for neither role; nodes in otherNodes
  // are not considered.
  for (const V4l2NodeDescription* node : capture)
    if (!card.controlNode && !node->inputs.empty()) card.controlNode = *node;

  // An encoder decides the path even when a picture node was found as well; that node then serves
  // the preview only.
  if (card.mpegNode) {
    card.path = CardPath::MpegEncoder;
    if (!card.pictureNode)
      card.livePreviewNote =
          unreadable ? QStringLiteral("LIVE preview is not available: the card's picture node %1 delivers only %2 "
                                      "pictures, which cannot be read.")
                           .arg(QString::fromUtf8(unreadable->path), FormatList(*unreadable))
                     : QStringLiteral("LIVE preview is not available: the card has no uncompressed picture node.");
  } else if (card.pictureNode) {
    card.path = decodedChoice ? CardPath::Decoded : CardPath::Raw;
  } else {
    card.path = CardPath::Refused;
    const V4l2NodeDescription& node = *capture.front();
    // Stays true only if every format is compressed. An unlisted format counts as not compressed,
    // so MJPEG together with an unlisted one gives the message that the pictures cannot be read,
    // not the one about a decoder.
    bool compressed = true;
    for (const V4l2FormatDescription& f : node.formats) compressed = compressed && FrameworkFormatOf(f.fourcc).compressed;
    card.refusal = compressed
                       ? QStringLiteral("The device \"%1\" delivers only %2 pictures, and no decoder for them is "
                                        "installed.")
                             .arg(card.name, FormatList(node))
                       : QStringLiteral("The device \"%1\" delivers only %2 pictures, which cannot be read.")
                             .arg(card.name, FormatList(node));
  }
  return card;
}

}  // namespace

// An unlisted format yields the default value: null media and not compressed.
FrameworkFormat FrameworkFormatOf(std::uint32_t fourcc) {
  const KnownFormat* k = Known(fourcc);
  return k ? k->format : FrameworkFormat{};
}

QString FormatName(std::uint32_t fourcc) {
  const KnownFormat* k = Known(fourcc);
  return k ? QString::fromLatin1(k->name) : FourccText(fourcc);
}

std::vector<CaptureCard> GroupCaptureCards(const DeviceDescription& description, const DecoderCheck& canDecode) {
  // Nodes on one bus are one card; a node without bus info is a card of its own.
  std::vector<std::pair<QString, std::vector<const V4l2NodeDescription*>>> groups;
  for (const V4l2NodeDescription& node : description.videoNodes) {
    // "PCI:0000:05:00.0" and "PCI:0000:05:00.2" both give the key "PCI:0000:05:00" and so share a
    // group.
    const QString key = node.busInfo.isEmpty() ? QString::fromUtf8(node.path) : CardBus(node.busInfo);
    // A linear search in a vector keeps the groups, and with them the cards, in the order in which
    // their first nodes appear.
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
    if (group == groups.end()) group = groups.insert(groups.end(), {key, {}});
    // The groups point into the description, which must stay unchanged until the cards are built.
    group->second.push_back(&node);
  }
  std::vector<CaptureCard> cards;
  // A sound card goes to one capture card at most; if several would match, the earliest in the
  // list gets it.
  std::vector<bool> soundTaken(description.soundCards.size(), false);
  for (const auto& [key, nodes] : groups) {
    // This also protects Classify, which needs a capturing node.
    if (std::none_of(nodes.begin(), nodes.end(), [](const V4l2NodeDescription* n) { return Captures(*n); })) continue;
    CaptureCard card = Classify(nodes, canDecode);
    for (std::size_t i = 0; i < description.soundCards.size(); ++i) {
      const SoundCardDescription& sound = description.soundCards[i];
      if (soundTaken[i] || !SameCard(sound, card)) continue;
      soundTaken[i] = true;
      // Several sound cards may match. The first is kept as the card's own, while the capture
      // devices of all of them are added to its sound list.
      if (!card.soundCard) card.soundCard = sound;
      for (const SoundPcmDescription& pcm : sound.captures) card.sound.push_back({sound.index, pcm.device, pcm.name});
    }
    cards.push_back(std::move(card));
  }
  return cards;
}

std::vector<CardSound> OfferedSoundCaptures(const DeviceDescription& description, const DecoderCheck& canDecode) {
  std::vector<CardSound> offered;
  for (const CaptureCard& card : GroupCaptureCards(description, canDecode))
    offered.insert(offered.end(), card.sound.begin(), card.sound.end());
  for (const SoundCardDescription& sound : description.soundCards)
    for (const SoundPcmDescription& pcm : sound.captures) {
      // A device is identified by its card and device numbers; the name plays no part in finding
      // duplicates.
      const bool listed = std::any_of(offered.begin(), offered.end(), [&](const CardSound& s) {
        return s.card == sound.index && s.device == pcm.device;
      });
      if (!listed) offered.push_back({sound.index, pcm.device, pcm.name});
    }
  return offered;
}

}  // namespace vantora::detail
