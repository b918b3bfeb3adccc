#pragma once

// What the system's capture hardware reports about itself, as plain data:
// per V4L2 device node what VIDIOC_QUERYCAP, VIDIOC_ENUM_FMT (with its frame
// sizes), VIDIOC_ENUMINPUT and VIDIOC_ENUMAUDIO answer, and per ALSA card its
// names, bus, capture PCMs and capture controls. A description is read from
// the devices themselves or from a recording of them (DeviceDescriptions.h);
// everything above works on the description only.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace vantora::detail {

struct FrameSize {
  int width = 0;
  int height = 0;
};

struct V4l2FormatDescription {
  std::uint32_t fourcc = 0;
  std::uint32_t flags = 0;  // V4L2_FMT_FLAG_*
  QString description;
  std::vector<FrameSize> sizes;  // discrete sizes; empty when the driver gives none
  FrameSize minSize, maxSize;    // a stepwise or continuous range when sizes is empty
};

struct V4l2InputDescription {
  QString name;
  std::uint32_t type = 0;  // V4L2_INPUT_TYPE_*
};

struct V4l2NodeDescription {
  QByteArray path;  // "/dev/video0"
  QString driver;
  QString card;
  QString busInfo;
  std::uint32_t deviceCaps = 0;  // V4L2_CAP_* of this node
  std::vector<V4l2FormatDescription> formats;
  std::vector<V4l2InputDescription> inputs;
  std::vector<QString> audioInputs;
  // The MPEG stream an encoder node delivers (V4L2_CID_MPEG_STREAM_TYPE:
  // 0 program stream, 1 transport stream, ...); -1 when it does not say.
  int mpegStreamType = -1;
  // A recording of what the node delivers, played in place of the node;
  // empty for a real node.
  QString recording;

  bool Offers(std::uint32_t fourcc) const;
};

// One capture control of a sound card's mixer: a switch or volume named
// after its input ("Line", "Video"), or an enumerated source choice.
struct SoundControlDescription {
  QString name;
  int index = 0;  // mixer element index: saa7134 has "Line" 1 and "Line" 2
  std::vector<QString> items;  // the choices of an enumerated control; empty for a switch
};

struct SoundPcmDescription {
  int device = 0;  // PCM device number on its card
  QString name;
};

struct SoundCardDescription {
  int index = 0;     // ALSA card number
  QString id;        // "CX23418"
  QString name;      // short name
  QString longName;  // often names the board and its bus
  QString busInfo;   // in the V4L2 spelling: "PCI:0000:04:00.0", "usb-0000:00:14.0-2"
  std::vector<SoundPcmDescription> captures;  // the PCMs that capture
  std::vector<SoundControlDescription> captureControls;
};

struct DeviceDescription {
  std::vector<V4l2NodeDescription> videoNodes;
  std::vector<SoundCardDescription> soundCards;
};

// "MPEG", "H264", "MJPG", "YUYV" ...
QString FourccText(std::uint32_t fourcc);
std::uint32_t FourccFromText(const QString& text);

}  // namespace vantora::detail
