// The system's capture hardware as its drivers report it: every V4L2 node
// under /sys/class/video4linux asked through its ioctls, and every ALSA card
// from /proc/asound with its bus from sysfs.

#include <alsa/asoundlib.h>
#include <linux/videodev2.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/graph/DeviceDescriptionSource.h"
#include "platform/graph/V4l2Io.h"

namespace vantora::detail {
namespace {

// The driver's text fields have a fixed size, so the length stops at the first zero byte or at the
// field's end, whichever comes first.
QString Text(const __u8* text, std::size_t size) {
  return QString::fromUtf8(reinterpret_cast<const char*>(text),
                           static_cast<qsizetype>(strnlen(reinterpret_cast<const char*>(text), size)));
}

// Returns the sizes a driver lists one by one. For a driver that gives a range, the list stays
// empty and low and high are set instead; otherwise those two are left untouched.
std::vector<FrameSize> DiscreteSizes(const V4l2Device& device, std::uint32_t fourcc, FrameSize& low, FrameSize& high) {
  std::vector<FrameSize> sizes;
  for (unsigned i = 0;; ++i) {
    v4l2_frmsizeenum size{};
    size.index = i;
    size.pixel_format = fourcc;
    // The driver ends the list by refusing the first index past it; a driver without this call
    // refuses index 0 and leaves the list empty.
    if (device.Ioctl(VIDIOC_ENUM_FRAMESIZES, &size) < 0) break;
    if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
      sizes.push_back({static_cast<int>(size.discrete.width), static_cast<int>(size.discrete.height)});
      continue;
    }
    // Stepwise and continuous ranges are reported as a single entry, so there is nothing to ask
    // for after it. The step itself is not kept.
    low = {static_cast<int>(size.stepwise.min_width), static_cast<int>(size.stepwise.min_height)};
    high = {static_cast<int>(size.stepwise.max_width), static_cast<int>(size.stepwise.max_height)};
    break;
  }
  return sizes;
}

// Gives nothing when the node cannot be opened or does not answer the capability query. Later
// queries that fail merely leave their part of the description empty.
std::optional<V4l2NodeDescription> DescribeNode(const QByteArray& path) {
  const auto device = V4l2Device::Open(SystemV4l2Io(), path);
  if (!device) return std::nullopt;
  v4l2_capability cap{};
  if (device->Ioctl(VIDIOC_QUERYCAP, &cap) < 0) return std::nullopt;
  V4l2NodeDescription node;
  node.path = path;
  node.driver = Text(cap.driver, sizeof cap.driver);
  node.card = Text(cap.card, sizeof cap.card);
  node.busInfo = Text(cap.bus_info, sizeof cap.bus_info);
  // The general capabilities cover the whole physical device, with all its nodes. The flag says
  // that device_caps is filled in with those of this node alone, which is the more exact answer.
  node.deviceCaps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  for (unsigned i = 0;; ++i) {
    v4l2_fmtdesc fmt{};
    fmt.index = i;
    // Asks for single-planar video capture formats only, so a node of another kind is still
    // described but has no formats.
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (device->Ioctl(VIDIOC_ENUM_FMT, &fmt) < 0) break;
    V4l2FormatDescription f;
    f.fourcc = fmt.pixelformat;
    f.flags = fmt.flags;
    f.description = Text(fmt.description, sizeof fmt.description);
    f.sizes = DiscreteSizes(*device, fmt.pixelformat, f.minSize, f.maxSize);
    node.formats.push_back(std::move(f));
  }
  // The formats must be collected before this, because Offers looks at the node's own list. The
  // stream type control is asked for only on a node with MPEG output, and a refusal leaves the
  // default.
  if (node.Offers(V4L2_PIX_FMT_MPEG)) {
    v4l2_control type{};
    type.id = V4L2_CID_MPEG_STREAM_TYPE;
    if (device->Ioctl(VIDIOC_G_CTRL, &type) >= 0) node.mpegStreamType = type.value;
  }
  for (unsigned i = 0;; ++i) {
    v4l2_input input{};
    input.index = i;
    if (device->Ioctl(VIDIOC_ENUMINPUT, &input) < 0) break;
    node.inputs.push_back({Text(input.name, sizeof input.name), input.type});
  }
  for (unsigned i = 0;; ++i) {
    v4l2_audio audio{};
    audio.index = i;
    if (device->Ioctl(VIDIOC_ENUMAUDIO, &audio) < 0) break;
    node.audioInputs.push_back(Text(audio.name, sizeof audio.name));
  }
  return node;
}

// The bus of a sound card's device in the spelling V4L2 drivers use for
// theirs: "PCI:<slot>" for a PCI device, "usb-<controller>-<port path>" for
// a USB one.
QString SoundBusInfo(int card) {
  // The sysfs entry is a link; resolving it gives the full path through the buses down to the
  // device. The result is empty when the card has no such entry.
  const QString device =
      QFileInfo(QStringLiteral("/sys/class/sound/card%1/device").arg(card)).canonicalFilePath();
  if (device.isEmpty()) return {};
  static const QRegularExpression pci(QStringLiteral("^[0-9a-f]{4}:[0-9a-f]{2}:[0-9a-f]{2}\\.[0-9a-f]$"));
  // Matches a USB device directory such as "1-4.2" and captures "4.2". An interface directory such
  // as "1-4.2:1.0" does not match because of its colon.
  static const QRegularExpression usbDevice(QStringLiteral("^\\d+-([\\d.]+)$"));
  const QStringList parts = device.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString controller;
  QString port;
  // Later matches replace earlier ones, so PCI bridges give way to the controller nearest the
  // device, and a hub's port to the full port path behind it.
  for (const QString& part : parts) {
    if (pci.match(part).hasMatch()) controller = part;
    const QRegularExpressionMatch m = usbDevice.match(part);
    if (m.hasMatch()) port = m.captured(1);
  }
  // For ".../0000:00:14.0/usb1/1-4/1-4:1.0" the controller is "0000:00:14.0" and the port "4",
  // giving "usb-0000:00:14.0-4". USB has to be tested first, since its path contains a PCI address
  // too.
  if (!port.isEmpty() && !controller.isEmpty()) return QStringLiteral("usb-%1-%2").arg(controller, port);
  // Here the device itself must be the PCI function, so its address has to be the last part of the
  // path. Devices on other buses get no bus text.
  if (pci.match(parts.value(parts.size() - 1)).hasMatch()) return QStringLiteral("PCI:") + parts.last();
  return {};
}

struct MixerClose {
  void operator()(snd_mixer_t* m) const { snd_mixer_close(m); }
};

// The card's mixer controls that capture: switches and volumes named after
// their input, and enumerated source choices with their items.
std::vector<SoundControlDescription> CaptureControls(int card) {
  std::vector<SoundControlDescription> controls;
  snd_mixer_t* raw = nullptr;
  if (snd_mixer_open(&raw, 0) < 0) return controls;
  // Takes over the handle so that the early return below closes it too.
  std::unique_ptr<snd_mixer_t, MixerClose> mixer(raw);
  const QByteArray name = QStringLiteral("hw:%1").arg(card).toUtf8();
  if (snd_mixer_attach(raw, name.constData()) < 0 || snd_mixer_selem_register(raw, nullptr, nullptr) < 0 ||
      snd_mixer_load(raw) < 0)
    return controls;
  // The walk follows the mixer's own order, which the line inputs keep when routes are made from
  // these controls.
  for (snd_mixer_elem_t* e = snd_mixer_first_elem(raw); e; e = snd_mixer_elem_next(e)) {
    SoundControlDescription control{QString::fromUtf8(snd_mixer_selem_get_name(e)),
                                    static_cast<int>(snd_mixer_selem_get_index(e)), {}};
    // Enumerated controls are tested first, so one that also has a capture switch is still listed
    // with its items.
    if (snd_mixer_selem_is_enum_capture(e) || snd_mixer_selem_is_enumerated(e)) {
      const int items = snd_mixer_selem_get_enum_items(e);
      for (int i = 0; i < items; ++i) {
        char text[64] = {};
        if (snd_mixer_selem_get_enum_item_name(e, static_cast<unsigned>(i), sizeof text, text) == 0)
          control.items.push_back(QString::fromUtf8(text));
      }
      controls.push_back(std::move(control));
    } else if (snd_mixer_selem_has_capture_switch(e) || snd_mixer_selem_has_capture_volume(e)) {
      // Reached by controls that capture through a switch or a volume; the item list stays empty.
      // Playback-only controls are left out.
      controls.push_back(std::move(control));
    }
  }
  return controls;
}

// "/proc/asound/cards": " 0 [CX23418        ]: CX23418 - CX23418 #0" and
// the long name on the next line.
std::vector<SoundCardDescription> SoundCards() {
  std::vector<SoundCardDescription> cards;
  QFile file(QStringLiteral("/proc/asound/cards"));
  if (!file.open(QIODevice::ReadOnly)) return cards;
  static const QRegularExpression head(QStringLiteral("^\\s*(\\d+) \\[([^\\]]*)\\]: [^-]* - (.*)$"));
  const QList<QByteArray> lines = file.readAll().split('\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QRegularExpressionMatch m = head.match(QString::fromUtf8(lines[i]));
    if (!m.hasMatch()) continue;
    SoundCardDescription card;
    card.index = m.captured(1).toInt();
    // The ID is padded with blanks inside its brackets, so "CX23418        " is trimmed to
    // "CX23418".
    card.id = m.captured(2).trimmed();
    card.name = m.captured(3).trimmed();
    // The check covers a heading on the last line, where no long name follows.
    if (i + 1 < lines.size()) card.longName = QString::fromUtf8(lines[i + 1]).trimmed();
    card.busInfo = SoundBusInfo(card.index);
    card.captureControls = CaptureControls(card.index);
    cards.push_back(std::move(card));
  }
  // "/proc/asound/pcm": "00-01: ID : Name : playback 1 : capture 1".
  QFile pcm(QStringLiteral("/proc/asound/pcm"));
  // Without this file the cards are still returned, just with no capture devices.
  if (!pcm.open(QIODevice::ReadOnly)) return cards;
  // In the line above, "00" is the card, "01" the device and "Name" the text kept. A line without
  // "capture" after its name is playback only and does not match.
  static const QRegularExpression line(QStringLiteral("^(\\d+)-(\\d+): [^:]*: ([^:]*) :.*capture"));
  for (const QByteArray& raw : pcm.readAll().split('\n')) {
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(raw));
    if (!m.hasMatch()) continue;
    // The numbers are compared as integers, so "00" here finds the card listed as "0".
    for (SoundCardDescription& card : cards)
      if (card.index == m.captured(1).toInt()) card.captures.push_back({m.captured(2).toInt(), m.captured(3).trimmed()});
  }
  return cards;
}

// Keeps no state: each description asks the drivers again, so a device plugged in since then
// appears in the next one.
class SystemDevices : public DeviceDescriptionSource {
 public:
  DeviceDescription Describe() override {
    DeviceDescription description;
    QDir nodes(QStringLiteral("/sys/class/video4linux"));
    QStringList names = nodes.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // video2 before video10.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
      // Splits a name before its first digit: "video10" becomes "video" and 10. Equal stems are
      // ordered by number, so 2 comes before 10 where plain text order would reverse them. A name
      // without digits is all stem and counts as 0.
      const QString stemA = a.left(a.indexOf(QRegularExpression(QStringLiteral("\\d"))));
      const QString stemB = b.left(b.indexOf(QRegularExpression(QStringLiteral("\\d"))));
      if (stemA != stemB) return stemA < stemB;
      return a.mid(stemA.size()).toInt() < b.mid(stemB.size()).toInt();
    });
    // The directory names equal the node names under /dev. A node that cannot be described is
    // skipped and the rest are still listed.
    for (const QString& name : names)
      if (auto node = DescribeNode(QByteArrayLiteral("/dev/") + name.toUtf8())) description.videoNodes.push_back(*node);
    description.soundCards = SoundCards();
    return description;
  }
  bool HasDevices() const override { return true; }
};

}  // namespace

// One shared instance serves all callers, which is enough because it has no state of its own.
std::shared_ptr<DeviceDescriptionSource> SystemDeviceDescriptions() {
  static const auto source = std::make_shared<SystemDevices>();
  return source;
}

}  // namespace vantora::detail
