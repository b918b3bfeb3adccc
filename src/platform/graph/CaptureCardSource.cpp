/*
 * Turns a capture card's description into a filter with up to three output pins: an MPEG stream, a
 * picture preview and sound. Build declares the pins and hands each a function that makes its
 * source chain later, returning the pad to expose or null on failure. The MPEG and sound chains
 * live wholly in their branch, whereas the picture chain stays in the bin and gains just its
 * device through AddNodeSource. A node with a recording is read from that file in place of the
 * device.
 */
#include "platform/graph/CaptureCardSource.h"

#include <linux/videodev2.h>

#include "platform/graph/ControlInterfaces.h"
#include "platform/graph/LiveSource.h"
#include "platform/graph/PictureFormat.h"

namespace vantora::detail {
namespace {

void AddSizes(GstStructure* s, const V4l2FormatDescription& f) {
  if (f.maxSize.width > 0) {
    gst_structure_set(s, "width", GST_TYPE_INT_RANGE, f.minSize.width, f.maxSize.width, "height", GST_TYPE_INT_RANGE,
                      f.minSize.height, f.maxSize.height, nullptr);
  }
}

void LinkDecoded(GstElement*, GstPad* pad, gpointer convert) {
  const gst::PadRef sink = gst::PadRef::Adopt(gst_element_get_static_pad(GST_ELEMENT(convert), "sink"));
  // A decoder can bring up several pads; the first takes the converter's sink and later ones stay
  // unlinked.
  if (!gst_pad_is_linked(sink.get())) gst_pad_link(pad, sink.get());
}

bool LinkInto(GstElement* source, GstElement* target) {
  return source && target && gst_element_link(source, target);
}

// V4L2 calls every MPEG stream a transport stream; the node's own stream
// type says which it is. Null for a recording (its bytes tell) or a node
// that does not say (the stream is taken as V4L2 labels it).
GstElement* LabelStream(PinBranch& branch, const V4l2NodeDescription& node) {
  if (!node.recording.isEmpty() || node.mpegStreamType < 0) return nullptr;
  const bool transport = node.mpegStreamType == V4L2_MPEG_STREAM_TYPE_MPEG2_TS;
  GstElement* setter = branch.Add("capssetter");
  if (!setter) return nullptr;
  // MPEG1_SS gives version 1 and other non-transport types give 2, both as system streams.
  gst::CapsPtr caps(transport ? gst_caps_from_string("video/mpegts, systemstream=(boolean)true")
                              : gst_caps_new_simple("video/mpeg", "mpegversion", G_TYPE_INT,
                                                    node.mpegStreamType == V4L2_MPEG_STREAM_TYPE_MPEG1_SS ? 1 : 2,
                                                    "systemstream", G_TYPE_BOOLEAN, TRUE, nullptr));
  // Join off applies these caps even where they do not intersect the incoming ones, and replace on
  // drops the incoming fields, so nothing of V4L2's own label remains.
  g_object_set(setter, "caps", caps.get(), "join", FALSE, "replace", TRUE, nullptr);
  return setter;
}

class CardSource : public LiveSource {
 public:
  // The base is built before card_, so the name is read before the card is moved from.
  CardSource(CaptureCard card, bool devices) : LiveSource(card.name), card_(std::move(card)), devices_(devices) {}

 protected:
  void Build() override {
    // A recording needs no hardware, so this pin is also offered when devices is false.
    if (card_.mpegNode && (devices_ || !card_.mpegNode->recording.isEmpty())) {
      const V4l2NodeDescription node = *card_.mpegNode;
      AddBranchPin(QStringLiteral("MPEG Out"), PinDirection::Output, pin_category::Capture,
                   MediaType{MajorType::Stream, MediaSubtype::Mpeg2Program}, [node](PinBranch& b) -> GstPad* {
                     GstElement* source = AddNodeSource(b, node);
                     GstElement* queue = b.Add("queue");
                     GstElement* label = LabelStream(b, node);
                     // No label element means source to queue directly; otherwise the label sits
                     // between them, so the queue and everything after it see the corrected caps.
                     if (!label) return LinkInto(source, queue) ? StaticPad(queue, "src") : nullptr;
                     return PinBranch::LinkChain({source, label, queue}) ? StaticPad(queue, "src") : nullptr;
                   });
    }
    if (card_.pictureNode && devices_) AddPicturePin(*card_.pictureNode);
    if (!card_.sound.empty() && devices_) {
      // The first sound entry is used: card 1, device 0 gives "hw:1,0".
      const QString device = QStringLiteral("hw:%1,%2").arg(card_.sound.front().card).arg(card_.sound.front().device);
      AddBranchPin(QStringLiteral("Audio Out"), PinDirection::Output, {},
                   MediaType{MajorType::Audio, MediaSubtype::RawAudio}, [device](PinBranch& b) -> GstPad* {
                     GstElement* source = b.Add("alsasrc");
                     GstElement* convert = b.Add("audioconvert");
                     GstElement* resample = b.Add("audioresample");
                     if (!source || !convert || !resample) return nullptr;
                     g_object_set(source, "device", device.toUtf8().constData(), nullptr);
                     return PinBranch::LinkChain({source, convert, resample}) ? StaticPad(resample, "src") : nullptr;
                   });
    }
  }

 private:
  // The picture node's chain stays in the bin; only its device joins while
  // the pin is connected, so the encoder and the pictures never compete for
  // the card unless both are used.
  void AddPicturePin(const V4l2NodeDescription& node) {
    GstElement* deviceCaps = AddElement("capsfilter");
    GstElement* convert = AddElement("videoconvert");
    GstElement* scale = AddElement("videoscale");
    GstElement* caps = AddElement("capsfilter");
    if (!deviceCaps || !convert || !scale || !caps) return;
    gst::CapsPtr offered = OfferedCaps(node);
    // Compressed pictures go through decodebin, whose output pad appears once it has seen data, so
    // that link is left to LinkDecoded. Raw pictures go straight to the converter.
    if (FrameworkFormatOf(card_.pictureFormat).compressed) {
      GstElement* decode = AddElement("decodebin");
      if (!decode || !gst_element_link(deviceCaps, decode)) return;
      g_signal_connect(decode, "pad-added", G_CALLBACK(&LinkDecoded), convert);
    } else if (!gst_element_link(deviceCaps, convert)) {
      return;
    }
    if (!gst_element_link_many(convert, scale, caps, nullptr)) return;
    // This pad belongs to an element that stays in the bin, so the function below can return the
    // same one on each connection.
    GstPad* out = StaticPad(caps, "src");
    AddBranchPin(QStringLiteral("Preview"), PinDirection::Output, pin_category::Preview,
                 MediaType{MajorType::Video, MediaSubtype::RawVideo},
                 [node, deviceCaps, out](PinBranch& b) -> GstPad* {
                   return LinkInto(AddNodeSource(b, node), deviceCaps) ? out : nullptr;
                 })
        ->AddInterface(std::make_shared<PictureFormat>(caps, 0, 0, PictureRules{},
                                                       OfferedFormats{deviceCaps, std::move(offered)}));
  }

  CaptureCard card_;
  bool devices_;
};

}  // namespace

gst::CapsPtr OfferedCaps(const V4l2NodeDescription& node) {
  // Starts empty, which matches nothing, unlike ANY: a node whose formats are all unknown offers
  // no caps.
  gst::CapsPtr caps(gst_caps_new_empty());
  for (const V4l2FormatDescription& f : node.formats) {
    const FrameworkFormat format = FrameworkFormatOf(f.fourcc);
    if (!format.media) continue;
    auto make = [&] {
      GstStructure* s = gst_structure_new_empty(format.media);
      if (format.rawFormat) gst_structure_set(s, "format", G_TYPE_STRING, format.rawFormat, nullptr);
      return s;
    };
    // A format without listed sizes gives one structure, with ranges if they are known; one
    // listing 640x480 and 1280x720 gives two with fixed sizes.
    if (f.sizes.empty()) {
      GstStructure* s = make();
      AddSizes(s, f);
      gst_caps_append_structure(caps.get(), s);
    }
    for (const FrameSize& size : f.sizes) {
      GstStructure* s = make();
      gst_structure_set(s, "width", G_TYPE_INT, size.width, "height", G_TYPE_INT, size.height, nullptr);
      gst_caps_append_structure(caps.get(), s);
    }
  }
  return caps;
}

GstElement* AddNodeSource(PinBranch& branch, const V4l2NodeDescription& node) {
  if (!node.recording.isEmpty()) {
    GstElement* file = branch.Add("filesrc");
    // The temporary UTF-8 text lasts until the call ends, which is enough because the element
    // keeps its own copy.
    if (file) g_object_set(file, "location", node.recording.toUtf8().constData(), nullptr);
    return file;
  }
  GstElement* device = branch.Add("v4l2src");
  if (device) g_object_set(device, "device", node.path.constData(), nullptr);
  return device;
}

FilterPtr MakeCaptureCardSource(const CaptureCard& card, bool devices) {
  return MakeFilter<CardSource>(card, devices);
}

}  // namespace vantora::detail
