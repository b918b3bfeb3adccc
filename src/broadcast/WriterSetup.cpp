/*
 * Prepares a writer before its inputs are joined and finishes it afterwards. SetUpASFWriter comes
 * first with the network values, the file name and a profile. AddHeadersAndDropFile comes last
 * and, unless the broadcast is saved, removes the file output again.
 */
#include "broadcast/WriterSetup.h"

#include <QDir>

#include "common/Log.h"
#include "platform/wm/ASFWriter.h"

namespace vantora {

void SetUpASFWriter(TASFWriter& writer, const broadcast_settings& settings, const QString& fileName) {
  writer.SetPort(settings.BrodcastPort);
  writer.SetMaxUsers(settings.MaxClients);
  writer.SetFileName(fileName);
  // Minutes are passed on times 60, so 30 gives 1800; megabytes go as they are. Without saving,
  // the default rule is used.
  writer.SetSplit(settings.SaveBrodcast ? wm::SplitRule{settings.SplitMinutes * 60, settings.SplitMegabytes}
                                        : wm::SplitRule{});
  switch (settings.StreamType) {
    case 0: writer.SetProfile(WMSystemProfile::V80_384PALVideo); break;
    case 1: writer.SetProfile(WMSystemProfile::V80_288VideoOnly); break;
    case 2: writer.SetProfile(WMSystemProfile::V80_288StereoAudio); break;
    default: break;
  }
}

QString MakeBroadcastFileName(const QString& folder, int mode, const QString& sourceName, const QDateTime& now) {
  const QDate d = now.date();
  const QTime t = now.time();
  // Pads to two digits, so 7 becomes "07" and the names of one source sort by time.
  auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  if (mode == 0) {
    QDir().mkpath(folder);
    return folder + sourceName + QLatin1Char('_') + QString::number(d.year()) + two(d.month()) + two(d.day()) +
           QLatin1Char('_') + two(t.hour()) + two(t.minute()) + two(t.second());
  }
  if (mode == 1) {
    const QString day = QString::number(d.year()) + QLatin1Char('-') + two(d.month()) + QLatin1Char('-') + two(d.day());
    // mkpath also creates missing parents and accepts a folder that already exists.
    QDir().mkpath(folder + day);
    return folder + day + QStringLiteral("/timeshift_") + two(t.hour()) + QLatin1Char('_') + two(t.minute()) +
           QLatin1Char('_') + two(t.second());
  }
  return folder;
}

void AddHeader(TASFWriter* writer, const QString& name, const QString& value) {
  if (!writer) {
    WriteLog(QStringLiteral("Err - Failed to get IWMHeaderInfo3 interface."));
    return;
  }
  if (Failed(writer->AddAttribute(0, name, value))) WriteLog(QStringLiteral("Err - Failed AddHeader."));
}

void AddHeadersAndDropFile(TASFWriter& writer, const broadcast_settings& settings) {
  // Each call logs its own failure, so one rejected attribute stops neither the others nor the
  // removal of the file output.
  AddHeader(&writer, QStringLiteral("Title"), settings.Title);
  AddHeader(&writer, QStringLiteral("Author"), settings.Author);
  AddHeader(&writer, QStringLiteral("Copyright"), settings.Copyright);
  AddHeader(&writer, QStringLiteral("Description"), settings.Description);
  if (!settings.SaveBrodcast) writer.RemoveSink(0);
}

int GetConnectionCount(TASFWriter* writer) {
  if (!writer) {
    WriteLog(QStringLiteral("Err - failed to get IWMClientConnections interface."));
    return 0;
  }
  int count = 0;
  // A failed query gives 0 like a writer without clients; only the log tells them apart.
  if (Failed(writer->GetClientCount(count))) {
    WriteLog(QStringLiteral("Err - GetConnectionCount failed."));
    return 0;
  }
  return count;
}

}  // namespace vantora
