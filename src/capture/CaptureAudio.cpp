/*
 * Adds audio to the capture card's graph, for the preview and for a broadcast. MainRenderAudio
 * renders up to three sources for playback; TVInsertAudioTee takes the preview's sound device out
 * again and rebuilds one source with AudioTee in its path. Both keep the chosen device in
 * card.AudioCaptureFilter, which is how the second finds what to remove. The two clock functions
 * work on filters that earlier steps put into the graph. These four functions return nothing, so a
 * caller does not learn of a failure.
 */
#include "capture/CaptureAudio.h"

#include <exception>

#include "capture/CaptureCommon.h"
#include "platform/graph/GraphUtils.h"
#include "capture/TVCard_Analog.h"
#include "common/Log.h"
#include "platform/graph/DeviceList.h"

namespace vantora {
namespace {


// The selection line of SelectAudioDevice.
FilterPtr BindAudioDevice(CaptureHost& host, DeviceCategory category, int index) {
  // The index counts within this list, and whether virtual devices are in it depends on the host,
  // so a stored index fits only a list built with the same choice.
  const DeviceList list(category, capture_detail::IncludeVirtualDevices(host));
  if (index < 0 || index >= list.Count()) return nullptr;
  FilterPtr filter = list.BindFilter(index);
  if (!filter) return nullptr;
  const QString what = category == DeviceCategory::KsAudio ? QStringLiteral("Inf - Audio Rendering Device : ")
                                                           : QStringLiteral("Inf - Audio Sound Source : ");
  WriteLog(what + QString::number(index) + QStringLiteral(" : ") + list.FriendlyName(index));
  return filter;
}

void AddAudioTee(TTVCard_Analog& card) {
  const MediaResult r = card.Graph->AddFilter(card.AudioTee, QStringLiteral("InfTeeA"));
  if (Succeeded(r)) WriteLog(QStringLiteral("Inf - InfTeeA Filter added to the graph."));
  else WriteLog(QStringLiteral("Err - InfTeeA Hr : ") + ErrorText(r));
}

// The capture filter's own audio: the second audio pin of the PVR 250
// family, else the first audio output.
MediaResult RenderAudioPin(TTVCard_Analog& card) {
  // A pin known in advance is rendered directly. Otherwise the builder looks for an audio output
  // on CaptureFilter; the null arguments name no filter to pass through and none to end at.
  if (card.HwcAudioPin) return card.Graph->Render(card.HwcAudioPin);
  return card.GraphBuilder->RenderStream({}, MajorType::Audio, card.CaptureFilter, nullptr, nullptr);
}

}  // namespace

FilterPtr SelectAudioDevice(CaptureHost& host, DeviceCategory category) {
  const bool cardOwn = category == DeviceCategory::KsAudio;
  int index = cardOwn ? host.DeviceSettings().streamRendering : host.DeviceSettings().audioCapture;
  // A negative index is corrected through the host and device 0 is used at once. An index past the
  // end of the list is not corrected; BindAudioDevice returns null for it.
  if (index < 0) {
    host.CorrectDeviceSettings(cardOwn ? DeviceCorrection::StreamRenderingFirst : DeviceCorrection::AudioCaptureFirst);
    index = 0;
  }
  return BindAudioDevice(host, category, index);
}

// The steps are independent: each has its own setting and its own try, so a standard exception in
// one does not keep the next from running.
void MainRenderAudio(CaptureHost& host, TTVCard_Analog& card) {
  if (!card.Graph || !card.GraphBuilder) return;
  const CaptureDeviceSettings& settings = host.DeviceSettings();
  Graph& graph = *card.Graph;
  // Step 1: the sound-card input.
  try {
    if (settings.renderAudio) {
      card.AudioCaptureFilter = SelectAudioDevice(host, DeviceCategory::AudioInput);
      if (card.AudioCaptureFilter) {
        graph.AddFilter(card.AudioCaptureFilter, QStringLiteral("Audio Capture Filter"));
        const MediaResult r =
            card.GraphBuilder->RenderStream({}, MajorType::Audio, card.AudioCaptureFilter, nullptr, nullptr);
        if (Succeeded(r)) WriteLog(QStringLiteral("Inf - Rendering Audio Capture Source."));
        else WriteLog(QStringLiteral("Err - Error Rendering Audio Capture Source: ") + ErrorText(r));
      }
    }
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - MainRenderAudio failed."));
  }
  // Step 2: the capture card's audio device rendered as a source.
  try {
    if (settings.streamRenderAudio) {
      // This replaces the filter of step 1 in card.AudioCaptureFilter. With both settings on, the
      // field ends up with this device, or null when none could be bound.
      card.AudioCaptureFilter = SelectAudioDevice(host, DeviceCategory::KsAudio);
      if (card.AudioCaptureFilter) {
        graph.AddFilter(card.AudioCaptureFilter, QStringLiteral("Audio Rendering Filter"));
        const MediaResult r =
            card.GraphBuilder->RenderStream({}, MajorType::Audio, card.AudioCaptureFilter, nullptr, nullptr);
        if (Succeeded(r)) WriteLog(QStringLiteral("Inf - Rendering Audio Rendering Device."));
        else WriteLog(QStringLiteral("Err - Error Rendering Audio Rendering Device : ") + ErrorText(r));
      }
    }
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - MainStreamRenderAudio failed."));
  }
  // Step 3: the capture filter's own audio output.
  try {
    if (settings.audioPinRendering) {
      const MediaResult r = RenderAudioPin(card);
      if (Succeeded(r)) WriteLog(QStringLiteral("Inf - Rendering audio pin OK"));
      else WriteLog(QStringLiteral("Err - Error Rendering audio pin :") + ErrorText(r));
      // Lets the graph choose its clock again after the attempt to render the pin, whether or not
      // that worked.
      graph.SetDefaultSyncSource();
    }
  } catch (const std::exception&) {
  }
}

// Makes the audio renderer's clock the graph's clock, so the graph is timed by the sound output.
// The renderer is searched downstream of DemuxFilter, so the audio path must be connected before
// this call.
void SetAudioRendererClock(CaptureHost& host, TTVCard_Analog& card) {
  try {
    if (!host.DeviceSettings().audioClock) return;
    WriteLog(QStringLiteral("Inf - Start Audio Renderer SyncClock ..."));
    if (!card.DemuxFilter || !card.Graph || !card.GraphBuilder) return;
    std::shared_ptr<AudioRendererControl> sound;
    const MediaResult found = card.GraphBuilder->FindInterface(SearchDirection::DownstreamOnly, card.DemuxFilter, sound);
    if (Failed(found) || !sound) {
      WriteLog(QStringLiteral("Err - Could not find DirectSound Interface : ") +
               ErrorText(Failed(found) ? found : hr::E_NOINTERFACE));
      return;
    }
    const FilterPtr renderer = sound->OwnerFilter();
    if (!renderer) {
      WriteLog(QStringLiteral("Err - Could not find Audio Renderer : ") + ErrorText(hr::E_NOINTERFACE));
      return;
    }
    const std::shared_ptr<ReferenceClock> clock = renderer->Query<ReferenceClock>();
    // A renderer without a clock skips SetSyncSource and is logged as E_NOINTERFACE, so the graph
    // keeps the clock it had.
    const MediaResult r = clock ? card.Graph->SetSyncSource(clock) : hr::E_NOINTERFACE;
    if (Succeeded(r)) WriteLog(QStringLiteral("Inf - Audio Renderer SyncClock OK."));
    else WriteLog(QStringLiteral("Err - Audio Renderer SyncClock : ") + ErrorText(r));
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Inf - AudioRenderClock failed."));
  }
}

void SetDefaultAudioClock(CaptureHost& host, TTVCard_Analog& card) {
  try {
    // Both settings must be on, and the device must already be in AudioCaptureFilter, which is why
    // TVInsertAudioTee calls this last.
    if (!host.DeviceSettings().renderAudioClock || !host.DeviceSettings().streamRenderAudio) return;
    WriteLog(QStringLiteral("Inf - Start Audio Renderer Device Default SyncClock ..."));
    if (!card.AudioCaptureFilter || !card.Graph) return;
    const MediaResult r = card.Graph->SetDefaultSyncSource();
    if (Succeeded(r)) WriteLog(QStringLiteral("Inf - Audio Renderer Default SyncClock OK."));
    else WriteLog(QStringLiteral("Err - Audio Renderer Default SyncClock : ") + ErrorText(r));
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Inf - Default AudioRenderClock failed."));
  }
}

void TVInsertAudioTee(CaptureHost& host, TTVCard_Analog& card) {
  if (!card.Graph || !card.GraphBuilder) return;
  const CaptureDeviceSettings& settings = host.DeviceSettings();
  Graph& graph = *card.Graph;
  // Step 1: the preview's sound device leaves.
  if (card.AudioCaptureFilter) {
    // The filters behind the device are reached through its connections, so they go before the
    // device itself.
    RemoveDownstream(&graph, card.AudioCaptureFilter);
    graph.RemoveFilter(card.AudioCaptureFilter);
    // Step 4 tests this field: unless step 3 binds a new device, it stays null and nothing more is
    // rendered.
    card.AudioCaptureFilter.reset();
  }
  // Step 2: the capture filter's own audio, through the tee.
  if (settings.audioPinRendering) {
    try {
      // A pin must be free before it can be rendered again, so what the preview connected to
      // either pin is taken off first.
      if (card.HwcAudioPin) RemoveDownstreamOfPin(&graph, card.CaptureFilter, card.HwcAudioPin);
      if (card.AudioPin) RemoveDownstreamOfPin(&graph, card.CaptureFilter, card.AudioPin);
      AddAudioTee(card);
      // The tee is in the graph first, so rendering the pin joins it and
      // renders the tee's output on to the default renderer.
      const MediaResult r = RenderAudioPin(card);
      if (Succeeded(r)) WriteLog(QStringLiteral("Inf - Rendering audio pin OK"));
      else WriteLog(QStringLiteral("Err - Error Rendering audio pin :") + ErrorText(r));
      graph.SetDefaultSyncSource();
    } catch (const std::exception&) {
      WriteLog(QStringLiteral("Err - AudioPinRendering failed."));
    }
    // The card's own audio excludes a sound device: steps 3 and 4 are skipped even when rendering
    // failed.
    return;
  }
  // Step 3: one sound device, chosen from the indexes as stored; an index
  // below 0 selects nothing this time and is corrected afterwards.
  const bool streamRender = settings.streamRenderAudio;
  // Both indexes are copied because CorrectDeviceSettings may change the stored ones; the tests
  // below must see the index the device was bound with.
  const int streamIndex = settings.streamRendering;
  const int captureIndex = settings.audioCapture;
  try {
    if (streamRender) {
      card.AudioCaptureFilter = BindAudioDevice(host, DeviceCategory::KsAudio, streamIndex);
      if (streamIndex < 0) host.CorrectDeviceSettings(DeviceCorrection::StreamRenderingFirst);
    } else {
      // The sound-card input is the choice whenever streamRenderAudio is off; renderAudio is not
      // asked here.
      card.AudioCaptureFilter = BindAudioDevice(host, DeviceCategory::AudioInput, captureIndex);
      if (captureIndex < 0) host.CorrectDeviceSettings(DeviceCorrection::AudioCaptureFirst);
    }
  } catch (const std::exception&) {
  }
  // Step 4.
  if (!card.AudioCaptureFilter) return;
  try {
    if (Failed(graph.AddFilter(card.AudioCaptureFilter, QStringLiteral("Audio Capture Filter"))))
      WriteLog(QStringLiteral("Err - Audio_Cap add failed."));
    AddAudioTee(card);
    // The tee is named as the filter to pass through, so its free outputs can feed a writer
    // besides the playback.
    const MediaResult r =
        card.GraphBuilder->RenderStream({}, MajorType::Audio, card.AudioCaptureFilter, card.AudioTee, nullptr);
    if (Succeeded(r)) WriteLog(QStringLiteral("Inf - Rendering Audio Capture Source."));
    else WriteLog(QStringLiteral("Err - Error Rendering Audio Capture Source: ") + ErrorText(r));
    if (streamRender) SetDefaultAudioClock(host, card);
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - Audio_Cap add failed."));
  }
}

}  // namespace vantora
