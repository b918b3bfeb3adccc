#include "capture/MpegHardwareGraph.h"

#include "capture/CaptureCommon.h"
#include "platform/graph/VideoRenderer.h"
#include "capture/GraphUtils.h"
#include "capture/PreviewFormat.h"
#include "capture/TVCard_Analog.h"
#include "common/Log.h"

namespace vantora {

void RebuildMpegHardwareGraph(CaptureHost& host, TTVCard_Analog& card) {
  WriteLog(QStringLiteral("Inf - RebuildMpegHardwareGraph: the hardware-encoder graph is not built yet."));
  if (card.BroadcastPrepared) {
    WriteLog(QStringLiteral("Err - RebuildMpegHardwareGraph: no broadcast from the hardware encoder yet."));
    card.BroadcastPrepared = false;
  }
  if (!card.Graph) return;
  if (!card.PreviewPin && !card.CapturePin) {
    WriteLog(QStringLiteral("Err - RebuildMpegHardwareGraph: the device offers no video pin for a plain preview."));
    return;
  }
  const PinPtr video = card.PreviewPin ? card.PreviewPin : card.CapturePin;
  if (video->IsConnected()) return;  // the plain preview runs already
  WriteLog(QStringLiteral("Inf - RebuildMpegHardwareGraph: plain preview instead."));
  card.Graph->Stop();
  if (!card.Graph->FindFilterByName(capture_detail::kVideoWindowName))
    card.Graph->AddFilter(host.AttachVideoWindow(), capture_detail::kVideoWindowName);
  NEW_Graph_Settings(host, card);
  LogPreviewGraph(host, card);
}

}  // namespace vantora
