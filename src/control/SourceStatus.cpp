/*
 * Gathers what the control interface reports about a source and turns it into JSON. DescribeSource
 * combines three origins: the meter for totals and bit rates, the source for its relay and
 * clients, and the source's core, when it has one, for settings, state and health. StatusJson
 * writes the resulting record without its client list, which ViewersJson turns into an array
 * separately.
 */
#include "control/SourceStatus.h"

#include <QDateTime>

#include "control/SourceMeter.h"
#include "platform/wm/ASFWriter.h"
#include "session/SessionSource.h"
#include "source/SourceCore.h"

namespace vantora {
namespace {

QString StateName(BroadcastShown shown) {
  switch (shown) {
    case BroadcastShown::On: return QStringLiteral("on");
    case BroadcastShown::Paused: return QStringLiteral("paused");
    case BroadcastShown::Stalled: return QStringLiteral("stalled");
    // There is no default case, so a compiler can warn when a new state is not handled; such a
    // value would be shown as "off".
    case BroadcastShown::Off: break;
  }
  return QStringLiteral("off");
}

QString Text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// `meter` has to be the one fed from this same source; nothing here checks that.
SourceStatus DescribeSource(int number, SessionSource& source, const SourceMeter& meter) {
  SourceStatus s;
  s.number = number;
  const bool file = source.Kind() == SourceKind::MediaFile;
  s.kind = file ? QStringLiteral("media file") : QStringLiteral("capture device");
  s.relay = source.RelayStateText();
  s.clients = source.Clients();
  // The zeros go in first so that protocols nobody uses are listed too. Two HTTP clients and one
  // MMS client give HTTP 2, MMS 1, Web 0 and WebRTC 0; a protocol outside the list would get an
  // entry of its own.
  for (const QString& protocol : kViewerProtocols) s.viewers[protocol] = 0;
  for (const auto& client : s.clients) ++s.viewers[Text(client.protocol)];
  s.bitrateIn = meter.BitrateIn();
  s.bitrateOut = meter.BitrateOut();
  s.bytesIn = meter.BytesIn();
  s.bytesOut = meter.BytesOut();
  s.encodedBuffers = meter.EncodedBuffers();
  s.droppedFrames = meter.DroppedPictures();
  s.stalls = meter.Stalls();
  s.restarts = meter.Restarts();
  // Set before the core is looked for, since a source without one would otherwise report an empty
  // state. Its input stays empty and its port and client limit stay 0.
  s.state = QStringLiteral("off");
  if (const SourceCore* core = source.Core()) {
    const SourceSettings& settings = core->Settings();
    s.input = file ? settings.mediaFile : settings.device.ShownDeviceName(number);
    s.state = StateName(core->Shown());
    s.port = settings.broadcast.BrodcastPort;
    s.clientLimit = settings.broadcast.MaxClients;
    s.rtmp = core->RtmpStateText();
    // Health is asked once, so both saving fields come from the same answer.
    const WriterHealth health = core->Health();
    s.savedPart = health.savedFile;
    s.savingStopped = health.savingStopped;
  }
  return s;
}

// The 64-bit counters are cast because a JSON value takes a signed integer, and the bit rates are
// rounded to whole bits per second.
QJsonObject StatusJson(const SourceStatus& s) {
  QJsonObject viewers;
  for (const auto& [protocol, count] : s.viewers) viewers.insert(protocol, count);
  return {
      {QStringLiteral("number"), s.number},
      {QStringLiteral("kind"), s.kind},
      {QStringLiteral("input"), s.input},
      {QStringLiteral("state"), s.state},
      {QStringLiteral("port"), s.port},
      {QStringLiteral("clientLimit"), s.clientLimit},
      {QStringLiteral("viewers"), viewers},
      {QStringLiteral("bitrateIn"), qRound64(s.bitrateIn)},
      {QStringLiteral("bitrateOut"), qRound64(s.bitrateOut)},
      {QStringLiteral("bytesIn"), static_cast<qint64>(s.bytesIn)},
      {QStringLiteral("bytesOut"), static_cast<qint64>(s.bytesOut)},
      {QStringLiteral("encodedBuffers"), static_cast<qint64>(s.encodedBuffers)},
      {QStringLiteral("droppedFrames"), static_cast<qint64>(s.droppedFrames)},
      {QStringLiteral("stalls"), static_cast<qint64>(s.stalls)},
      {QStringLiteral("restarts"), static_cast<qint64>(s.restarts)},
      {QStringLiteral("savedPart"), s.savedPart},
      {QStringLiteral("savingStopped"), s.savingStopped},
      {QStringLiteral("relay"), s.relay},
      {QStringLiteral("rtmp"), s.rtmp},
  };
}

QJsonArray ViewersJson(const std::vector<wm::StreamClientInfo>& clients) {
  QJsonArray list;
  for (const auto& c : clients) {
    // The time is given in UTC with milliseconds, so it does not depend on the machine's time
    // zone: 0 ms becomes "1970-01-01T00:00:00.000Z".
    list.append(QJsonObject{
        {QStringLiteral("address"), Text(c.address)},
        {QStringLiteral("protocol"), Text(c.protocol)},
        {QStringLiteral("player"), Text(c.userAgent)},
        {QStringLiteral("since"), QDateTime::fromMSecsSinceEpoch(c.connectedSinceMs).toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("bytes"), static_cast<qint64>(c.bytesSent)},
    });
  }
  return list;
}

}  // namespace vantora
