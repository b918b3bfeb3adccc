#include "broadcast/BroadcastPipeline.h"

#include <QDateTime>
#include <QDir>
#include <QStorageInfo>

#include "broadcast/RelaySettings.h"
#include "broadcast/RtmpSettings.h"
#include "broadcast/WebrtcSettings.h"
#include "broadcast/WMProfileBuilder.h"
#include "broadcast/WriterSetup.h"
#include "platform/graph/GraphUtils.h"
#include "common/BroadcastFolder.h"
#include "common/Log.h"
#include "common/UserPrompts.h"
#include "platform/WriterInGraph.h"
#include "platform/graph/CaptureGraphBuilder.h"
#include "platform/graph/Graph.h"
#include "platform/wm/ASFWriter.h"
#include "platform/wm/WMProfile.h"

namespace vantora {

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
                      const RelaySettings& relay, const RtmpSettings& rtmp, const WebrtcSettings& webrtc,
                      int filenameMode, int sourceNumber, UserPrompts* prompts) {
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
    file = MakeBroadcastFileName(folder, filenameMode, QStringLiteral("MediaSource") + QString::number(sourceNumber),
                                 QDateTime::currentDateTime()) +
           QStringLiteral(".wmv");
    // A folder that cannot be written has no room to speak of: saving's own
    // failure gives the reason.
    if (!FolderWriteProblem(folder)) WarnIfLittleRoom(folder, settings, sourceNumber, prompts);
  } else {
    file = folder + QStringLiteral("vtr_temp.asf");
  }
  SetUpASFWriter(*writer, settings, file);
  writer->SetRelay(relay.enabled ? std::optional(RelayTargetOf(relay, settings.Title, settings.Description))
                                 : std::nullopt);
  // A push set up wrong is said by the writer's output and shown as such;
  // the broadcast goes on without it.
  writer->SetRtmpPush(rtmp.enabled ? std::optional(RtmpTargetOf(rtmp)) : std::nullopt);
  writer->SetWebrtcNetwork(WebrtcNetworkOf(webrtc));
}

MediaResult ConnectASFWriter(BroadcastJoin& join) {
  const int streamType = join.settings.StreamType;
  // Configured before it joins, so the writer builds its encoding once and
  // offers the graph the inputs of the profile it will broadcast.
  ConfigureWMProfile(&join.writer, join.settings.EncoderParams);
  const MediaResult joined = JoinWriterToGraph(join.writer, join.graph, join.writerFilter);
  if (Failed(joined)) return joined;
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
      const MediaResult r = join.graph.Render(free);
      if (r != hr::S_OK) {
        WriteLog(QStringLiteral("Err - Failed Rendering : InfTeeV->ASFW ; Error: ") + ErrorText(r));
        return r;
      }
    }
  }
  if (streamType != stVideoOnly) {
    const MediaResult r = join.builder.RenderStream({}, MajorType::Any, join.audioTee, nullptr, join.writerFilter);
    if (r != hr::S_OK) {
      WriteLog(QStringLiteral("Err - Failed Rendering : InfTeeA->ASFW ; Error: ") + ErrorText(r));
      return r;
    }
  }
  AddHeadersAndDropFile(join.writer, join.settings);
  // A writer that could not build its pipeline must not start a broadcast.
  return join.writer.PipelineResult();
}

}  // namespace vantora
