// A recorded description of a machine's capture hardware, as JSON: the
// answers of each V4L2 node and each ALSA card, with a recording of what a
// node delivers where one was made (paths relative to the file).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

#include "platform/graph/DeviceDescriptionSource.h"

namespace vantora::detail {
namespace {

// Numbers may be written as JSON numbers or as strings, where base 0 reads the prefix: "0x10"
// gives 16, "010" gives 8 and "10" gives 10. A missing value or unreadable text gives 0.
std::uint32_t Number(const QJsonValue& value) {
  if (value.isString()) return value.toString().toUInt(nullptr, 0);
  return static_cast<std::uint32_t>(value.toDouble());
}

// "720x576"
FrameSize Size(const QString& text) {
  // Text without exactly one "x" gives a default size. A part that is no number becomes 0, so
  // "720xa" reads as 720 by 0.
  const QStringList parts = text.split(QLatin1Char('x'));
  if (parts.size() != 2) return {};
  return FrameSize{parts[0].toInt(), parts[1].toInt()};
}

// Missing fields are not errors: texts stay empty, flags become 0 and the size list stays empty.
V4l2FormatDescription Format(const QJsonObject& o) {
  V4l2FormatDescription f;
  f.fourcc = FourccFromText(o.value(QStringLiteral("fourcc")).toString());
  f.flags = Number(o.value(QStringLiteral("flags")));
  f.description = o.value(QStringLiteral("description")).toString();
  for (const QJsonValue& size : o.value(QStringLiteral("sizes")).toArray()) f.sizes.push_back(Size(size.toString()));
  // "48x32-720x576" sets the smallest size to 48x32 and the largest to 720x576. Without a range
  // both keep their defaults, as for a driver that lists discrete sizes.
  const QStringList range = o.value(QStringLiteral("range")).toString().split(QLatin1Char('-'));
  if (range.size() == 2) {
    f.minSize = Size(range[0]);
    f.maxSize = Size(range[1]);
  }
  return f;
}

// Fills the same structure that the system's own nodes are described with, so code using a
// description need not know where it came from.
V4l2NodeDescription Node(const QJsonObject& o, const QDir& base) {
  V4l2NodeDescription n;
  n.path = o.value(QStringLiteral("path")).toString().toUtf8();
  n.driver = o.value(QStringLiteral("driver")).toString();
  n.card = o.value(QStringLiteral("card")).toString();
  n.busInfo = o.value(QStringLiteral("busInfo")).toString();
  n.deviceCaps = Number(o.value(QStringLiteral("deviceCaps")));
  for (const QJsonValue& f : o.value(QStringLiteral("formats")).toArray()) n.formats.push_back(Format(f.toObject()));
  for (const QJsonValue& i : o.value(QStringLiteral("inputs")).toArray()) {
    const QJsonObject input = i.toObject();
    n.inputs.push_back({input.value(QStringLiteral("name")).toString(), Number(input.value(QStringLiteral("type")))});
  }
  for (const QJsonValue& a : o.value(QStringLiteral("audioInputs")).toArray()) n.audioInputs.push_back(a.toString());
  // -1 marks a stream type that was not recorded, as 0 is a value a driver can report.
  n.mpegStreamType = o.value(QStringLiteral("mpegStreamType")).toInt(-1);
  const QString recording = o.value(QStringLiteral("recording")).toString();
  // A relative path is resolved against the JSON file's directory, not the working directory; an
  // absolute one stays as it is.
  if (!recording.isEmpty()) n.recording = base.absoluteFilePath(recording);
  return n;
}

// The index has to match the ALSA card number, because it is what later forms the "hw:" device
// name.
SoundCardDescription Sound(const QJsonObject& o) {
  SoundCardDescription s;
  s.index = o.value(QStringLiteral("index")).toInt();
  s.id = o.value(QStringLiteral("id")).toString();
  s.name = o.value(QStringLiteral("name")).toString();
  s.longName = o.value(QStringLiteral("longName")).toString();
  s.busInfo = o.value(QStringLiteral("busInfo")).toString();
  for (const QJsonValue& c : o.value(QStringLiteral("captures")).toArray()) {
    const QJsonObject pcm = c.toObject();
    s.captures.push_back({pcm.value(QStringLiteral("device")).toInt(), pcm.value(QStringLiteral("name")).toString()});
  }
  for (const QJsonValue& c : o.value(QStringLiteral("captureControls")).toArray()) {
    const QJsonObject control = c.toObject();
    SoundControlDescription d{control.value(QStringLiteral("name")).toString(),
                              control.value(QStringLiteral("index")).toInt(), {}};
    // A control without items is taken for a switch and one with items for a source choice, so a
    // recording must keep the item list of an enumerated control.
    for (const QJsonValue& item : control.value(QStringLiteral("items")).toArray()) d.items.push_back(item.toString());
    s.captureControls.push_back(std::move(d));
  }
  return s;
}

// The mutex guards the pointer alone, not the calls made on the source it points to. A null
// pointer means nothing was chosen.
struct Choice {
  QMutex mutex;
  std::shared_ptr<DeviceDescriptionSource> source;
};

// Being a function static, it is built on first use, with thread-safe initialisation.
Choice& Chosen() {
  static Choice choice;
  return choice;
}

}  // namespace

// Returns null when the file cannot be opened or does not hold a JSON object. The error text is
// optional, so a caller may pass null for it.
std::shared_ptr<RecordedDevices> RecordedDevices::Load(const QString& jsonFile, QString* error) {
  QFile file(jsonFile);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = file.errorString();
    return nullptr;
  }
  QJsonParseError parse{};
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
  if (!doc.isObject()) {
    if (error) *error = parse.errorString();
    return nullptr;
  }
  // Made absolute here so that recording paths stay valid if the working directory changes later.
  const QDir base = QFileInfo(jsonFile).absoluteDir();
  DeviceDescription description;
  for (const QJsonValue& n : doc.object().value(QStringLiteral("videoNodes")).toArray())
    description.videoNodes.push_back(Node(n.toObject(), base));
  for (const QJsonValue& s : doc.object().value(QStringLiteral("soundCards")).toArray())
    description.soundCards.push_back(Sound(s.toObject()));
  return std::make_shared<RecordedDevices>(std::move(description));
}

// Passing null takes the choice back, and the next lookup goes to the environment variable or the
// system again. Callers already holding the former source keep it alive.
void UseDeviceDescriptions(std::shared_ptr<DeviceDescriptionSource> source) {
  Choice& c = Chosen();
  QMutexLocker lock(&c.mutex);
  c.source = std::move(source);
}

// Looks for a source set by UseDeviceDescriptions first, then the recording named in the
// environment, then the system. What the last two give is not stored in the choice, so the
// variable is read, and its file loaded, anew on each such call.
std::shared_ptr<DeviceDescriptionSource> CurrentDeviceDescriptions() {
  Choice& c = Chosen();
  QMutexLocker lock(&c.mutex);
  if (c.source) return c.source;
  const QString recording = qEnvironmentVariable("VANTORA_DEVICE_RECORDING");
  if (recording.isEmpty()) return SystemDeviceDescriptions();
  // An unreadable recording lists no devices rather than the machine's own.
  if (auto recorded = RecordedDevices::Load(recording)) return recorded;
  return std::make_shared<RecordedDevices>(DeviceDescription{});
}

}  // namespace vantora::detail
