/*
 * Splices a video tee between the capture side and the video window, leaves the sound to
 * TVInsertAudioTee, then joins the ASF writer to both tees. The graph is stopped first and is not
 * run again here. Trouble with the video tee is only logged, so past the opening state check the
 * result depends on the writer's join alone.
 */
#include "capture/CaptureBroadcast.h"

#include <exception>

#include "broadcast/BroadcastPipeline.h"
#include "capture/CaptureAudio.h"
#include "capture/CaptureCommon.h"
#include "platform/graph/GraphUtils.h"
#include "capture/TVCard_Analog.h"
#include "common/Log.h"

namespace vantora {

MediaResult TVInsertInfTeeforBroadcast(CaptureHost& host, TTVCard_Analog& card) {
  WriteLog(QStringLiteral("Inf - TVInsertInfTeeforBroadcast..."));
  if (!card.BroadcastPrepared || !card.Graph || !card.GraphBuilder) return hr::VFW_E_WRONG_STATE;
  Graph& graph = *card.Graph;
  graph.Stop();
  try {
    PinPtr rendererPin;
    const MediaResult found = FindConnectedPin(&graph, capture_detail::kVideoWindowName, PinDirection::Input, rendererPin);
    // Must be read before the disconnects below, which break the link that leads from the window
    // back to its source. The tee's input is later connected to this same pin.
    const PinPtr upstreamPin = rendererPin ? rendererPin->ConnectedTo() : nullptr;
    WriteLog(QStringLiteral("Inf - GetVideoWindowPin: ") + ErrorText(found));
    if (upstreamPin) graph.Disconnect(upstreamPin);
    if (rendererPin) graph.Disconnect(rendererPin);
    if (Succeeded(graph.AddFilter(card.VideoTee, QStringLiteral("InfTeeV"))))
      WriteLog(QStringLiteral("Inf - InfTeeV Filter added to the graph."));
    else
      WriteLog(QStringLiteral("Err - InfteeV add Failed."));
    PinPtr teeIn;
    FindPinByDirection(&graph, QStringLiteral("InfTeeV"), PinDirection::Input, teeIn);
    if (teeIn) {
      const MediaResult r = graph.Connect(upstreamPin, teeIn);
      if (Succeeded(r)) WriteLog(QStringLiteral("Inf - InfTeeV input pin connected."));
      else WriteLog(QStringLiteral("Err - InfTeeV input connect failed: ") + ErrorText(r));
    }
    // The window filter stayed in the graph, merely unconnected, so it is found by name and reused
    // as the target.
    const MediaResult rendered = card.GraphBuilder->RenderStream(
        {}, MajorType::Any, card.VideoTee, nullptr, graph.FindFilterByName(capture_detail::kVideoWindowName));
    if (Failed(rendered))
      WriteLog(QStringLiteral("Err - Failed Rendering : CaptureF->InfTeeV->VideoWindow1 ; Error: ") +
               ErrorText(rendered));
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - Error adding InfTeeV."));
  }
  TVInsertAudioTee(host, card);
  // This value stands when there is no writer, so that case also clears BroadcastPrepared below.
  MediaResult joined = hr::E_POINTER;
  if (card.AsfWriter) {
    try {
      BroadcastJoin join{graph,         *card.GraphBuilder, card.BroadcastSettings,
                         card.VideoTee, card.AudioTee,      *card.AsfWriter,
                         card.AsfWriterFilter, [&host] { host.DetachVideoWindow(); }};
      joined = ConnectASFWriter(join);
    } catch (const std::exception&) {
      joined = hr::E_UNEXPECTED;
    }
  } else {
    WriteLog(QStringLiteral("Err - TVInsertInfTeeforBroadcast: no ASF writer."));
  }
  // Compared with S_OK itself: another success code also counts as not joined.
  if (joined != hr::S_OK) {
    WriteLog(QStringLiteral("Err - ConnectASFWriter Failed: ") + ErrorText(joined));
    card.BroadcastPrepared = false;
  }
  WriteLog(QStringLiteral("Inf - TVInsertInfTeeforBroadcast done."));
  return joined;
}

}  // namespace vantora
