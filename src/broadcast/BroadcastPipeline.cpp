#include "broadcast/BroadcastPipeline.h"

#include <QDateTime>
#include <QDir>
#include <QStorageInfo>

#include <algorithm>

#include "broadcast/RelaySettings.h"
#include "broadcast/WMCodecs.h"
#include "broadcast/WMProfileBuilder.h"
#include "broadcast/WriterSetup.h"
#include "platform/graph/GraphUtils.h"
#include "common/BroadcastFolder.h"
#include "common/Log.h"
#include "common/UserPrompts.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "platform/WriterInGraph.h"
#include "platform/graph/CaptureGraphBuilder.h"
#include "platform/graph/Graph.h"
#include "platform/wm/ASFWriter.h"
#include "platform/wm/WMProfile.h"

namespace vantora {
namespace {

// The source number at the end of a key prefix ("Session\MediaSource2").
int SourceNumberOf(const QString& keyPrefix) { return keyPrefix.right(1).toInt(); }

// Characters 1 to 3 and 5 to 7 of "320x240"; 0 for what is not a number,
// unless that is refused.
quint16 FrameSizePart(const QString& text, int start, bool refuseUnreadable) {
  bool ok = false;
  const int value = text.mid(start, 3).toInt(&ok);
  if (ok && text.size() >= start + 3) return static_cast<quint16>(value);
  if (refuseUnreadable)
    throw ConfigStoreError(QStringLiteral("'%1' is not a valid frame size").arg(text).toStdString());
  return 0;
}

}  // namespace

BroadcastSettingsReading StartReading() { return {QStringLiteral("C:\\Temp"), true}; }

BroadcastSettingsReading DialogReading() { return {QStringLiteral("C:\\"), false}; }

broadcast_settings ReadBroadcastSettings(const ConfigStore& store, const QString& keyPrefix,
                                         const BroadcastSettingsReading& reading) {
  auto key = [&](keys::Key value) { return keyPrefix + keys::BroadcastSettings + value; };
  broadcast_settings s;
  encoder_params& e = s.EncoderParams;
  s.Preset = static_cast<quint8>(store.ReadInteger(key(keys::Preset), 9));
  s.Customize = store.ReadBoolean(key(keys::Customize), false);
  s.StreamType = static_cast<quint8>(store.ReadInteger(key(keys::StreamType), 0));
  s.TVEncode = static_cast<quint8>(store.ReadInteger(key(keys::TVEncode), 0));
  s.VideoFrameSize = static_cast<quint8>(store.ReadInteger(key(keys::VideoFrameSize), 2));
  s.VideoFrameSizeTXT = store.ReadString(key(keys::VideoFrameSizeTXT), QStringLiteral("320x240"));
  e.Width = FrameSizePart(s.VideoFrameSizeTXT, 0, reading.refuseUnreadable);
  e.Height = FrameSizePart(s.VideoFrameSizeTXT, 4, reading.refuseUnreadable);
  e.VideoBitrate = store.ReadInteger(key(keys::VideoBitrate), 404);
  e.AudioBitrate = store.ReadInteger(key(keys::AudioBitrate), 96);
  e.VideoCodecIndex = static_cast<quint8>(GetWMCodecsIndex(
      WMStreamType::Video, store.ReadString(key(keys::VideoCodecName), QStringLiteral("Windows Media Video 9"))));
  e.AudioCodecIndex = static_cast<quint8>(GetWMCodecsIndex(
      WMStreamType::Audio, store.ReadString(key(keys::AudioCodecName), QStringLiteral("Windows Media Audio 9.2"))));
  e.AudioFormatIndex = static_cast<quint8>(GetWMCodecsFormatIndex(
      WMStreamType::Audio, e.AudioCodecIndex,
      store.ReadString(key(keys::AudioCodecFormat), QStringLiteral("96 kbps, 44 kHz, stereo (A/V) CBR"))));
  e.Quality = static_cast<quint32>(store.ReadInteger(key(keys::Quality), 100));
  switch (s.TVEncode) {
    case 0: e.FrameRate = 25.0; break;
    case 1: e.FrameRate = 29.97; break;
    case 2:
      try {
        e.FrameRate = store.ReadFloat(key(keys::FrameRate), 25.0);
      } catch (const ConfigStoreError&) {
        // The dialog shows the default; a start refuses what it cannot read.
        if (reading.refuseUnreadable) throw;
        e.FrameRate = 25.0;
      }
      break;
    default: e.FrameRate = 0.0; break;
  }
  s.SaveBrodcast = store.ReadBoolean(key(keys::SaveBrodcast), false);
  s.SplitMinutes = std::max(0, store.ReadInteger(key(keys::SplitMinutes), 0));
  s.SplitMegabytes = std::max(0, store.ReadInteger(key(keys::SplitMegabytes), 0));
  s.BroadcastFolder = store.ReadString(key(keys::BroadcastFolder), reading.defaultFolder);
  s.DisablePreview = store.ReadBoolean(key(keys::DisablePreview), false);
  s.BrodcastPort = store.ReadInteger(key(keys::BrodcastPort), 80);
  s.MaxClients = static_cast<quint8>(ClientLimitOf(store.ReadInteger(key(keys::MaxClients), 5), SourceNumberOf(keyPrefix)));
  s.Title = store.ReadString(key(keys::Title), QStringLiteral("Broadcast powered by Keldor Vantora"));
  s.Author = store.ReadString(key(keys::Author), QStringLiteral("Keldor Vantora"));
  s.Copyright = store.ReadString(key(keys::Copyright), QString());
  s.Description = store.ReadString(key(keys::Description), QStringLiteral("Keldor Vantora Broadcast"));
  return s;
}

int ClientLimitOf(int stored, int sourceNumber) {
  const int limit = std::clamp(stored, 0, kMaxClientLimit);
  if (limit != stored)
    WriteLog(QStringLiteral("Err - Media Source %1: the stored client limit %2 is outside 0..%3; %4 is used.")
                 .arg(sourceNumber)
                 .arg(stored)
                 .arg(kMaxClientLimit)
                 .arg(limit));
  return limit;
}

QString IncludeBackslash(const QString& path) {
  return path.size() > 1 && !path.endsWith(QLatin1Char('/')) ? path + QLatin1Char('/') : path;
}

QString ExcludeBackslash(const QString& path) {
  return path.size() > 1 && path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
}

namespace {

// Ten minutes of the broadcast at its bit rates should fit where it is saved.
void WarnIfLittleRoom(const QString& folder, const broadcast_settings& settings, int sourceNumber,
                      UserPrompts* prompts) {
  const QStorageInfo disk(folder);
  if (!disk.isValid() || !disk.isReady()) return;
  constexpr qint64 kMB = 1024 * 1024;
  const qint64 kbps = settings.EncoderParams.VideoBitrate + settings.EncoderParams.AudioBitrate;
  const qint64 needed = kbps * 1000 / 8 * 600;
  const qint64 free = disk.bytesAvailable();
  if (free >= needed) return;
  const QString text = QStringLiteral("Only %1 MB are free in %2: less than ten minutes of this broadcast (%3 MB).")
                           .arg(free / kMB)
                           .arg(folder)
                           .arg(needed / kMB);
  WriteLog(QStringLiteral("Err - Media Source %1: ").arg(sourceNumber) + text);
  if (prompts) prompts->ShowMessage(text);
}

}  // namespace

void PrepareASFWriter(std::unique_ptr<TASFWriter>& writer, const broadcast_settings& settings,
                      const ConfigStore& store, const QString& keyPrefix, int sourceNumber, UserPrompts* prompts) {
  WriteLog(QStringLiteral("Inf - Loading broadcast settings."));
  if (!writer) {
    try {
      writer = std::make_unique<TASFWriter>();
    } catch (const std::exception&) {
      WriteLog(QStringLiteral("Err - ASFWriter Filter Add Failed."));
      if (prompts)
        prompts->ShowMessage(QStringLiteral("Please make sure that you have latest DirectX version installed on your computer."));
      return;
    }
  }
  const QString folder = IncludeBackslash(EffectiveBroadcastFolder(settings.BroadcastFolder));
  QDir().mkpath(folder);
  QString file;
  if (settings.SaveBrodcast) {
    const int mode = store.ReadInteger(keyPrefix + keys::FilenameMode, 0);
    file = MakeBroadcastFileName(folder, mode, QStringLiteral("MediaSource") + QString::number(sourceNumber),
                                 QDateTime::currentDateTime()) +
           QStringLiteral(".wmv");
    WarnIfLittleRoom(folder, settings, sourceNumber, prompts);
  } else {
    file = folder + QStringLiteral("vtr_temp.asf");
  }
  SetUpASFWriter(*writer, settings, file);
  const RelaySettings relay = ReadRelaySettings(store, sourceNumber);
  writer->SetRelay(relay.enabled ? std::optional(RelayTargetOf(relay, settings.Title, settings.Description))
                                 : std::nullopt);
}

HRESULT ConnectASFWriter(BroadcastJoin& join) {
  const int streamType = join.settings.StreamType;
  const HRESULT joined = JoinWriterToGraph(join.writer, join.graph, join.writerFilter);
  if (Failed(joined)) return joined;
  ConfigureWMProfile(&join.writer, join.settings.EncoderParams);
  if (join.settings.DisablePreview) {
    if (join.videoTee) {
      RemoveDownstream(&join.graph, join.videoTee);
      if (join.detachVideoWindow) join.detachVideoWindow();
    }
    if (join.audioTee) RemoveDownstream(&join.graph, join.audioTee);
  }
  if (streamType != stAudioOnly) {
    PinPtr free;
    FindUnconnectedPin(&join.graph, QStringLiteral("InfTeeV"), PinDirection::Output, free);
    if (free) {
      const HRESULT r = join.graph.Render(free);
      if (r != hr::S_OK) {
        WriteLog(QStringLiteral("Err - Failed Rendering : InfTeeV->ASFW ; Error: ") + ErrorText(r));
        return r;
      }
    }
  }
  if (streamType != stVideoOnly) {
    const HRESULT r = join.builder.RenderStream({}, MajorType::Any, join.audioTee, nullptr, join.writerFilter);
    if (r != hr::S_OK) {
      WriteLog(QStringLiteral("Err - Failed Rendering : InfTeeA->ASFW ; Error: ") + ErrorText(r));
      return r;
    }
  }
  AddHeadersAndDropFile(join.writer, join.settings);
  // Every step above rebuilds the writer; one that could not leaves it
  // without a pipeline, and the broadcast must not start on it.
  return join.writer.PipelineResult();
}

}  // namespace vantora
