/*
 * Rebuilds everything below the capture filter so that the card's MPEG stream is split, decoded,
 * shown and heard, and during a broadcast also handed to the writer. RebuildMpegHardwareGraph
 * drives the numbered steps in order: tear down, bind the decoders, create the demultiplexer and
 * its pins, feed its input, then render video and sound and join the writer. The steps share the
 * TTVCard_Analog record: earlier ones fill its filters and flags, later ones read them. Many
 * failures are only logged and the rebuild goes on with what is there; a few exits end it early,
 * and not all of those run the graph.
 */
#include "capture/MpegHardwareGraph.h"

#include <exception>

#include "broadcast/BroadcastPipeline.h"
#include "capture/CaptureAudio.h"
#include "capture/CaptureCommon.h"
#include "platform/graph/GraphUtils.h"
#include "capture/MpegHardwareFilters.h"
#include "capture/PreviewFormat.h"
#include "capture/TVCard_Analog.h"
#include "common/Log.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/graph/Pin.h"
#include "platform/graph/VideoRenderer.h"
#include "platform/wm/ASFWriter.h"

namespace vantora {
namespace {

using capture_detail::kVideoWindowName;

// Filters a previous build may have left unconnected (a render that failed
// half way); the rebuild starts without them.
const char* const kBuildFilterNames[] = {"MPEG2Demuxf", "MPEG Video Decoder", "MPEG Audio Decoder", "MPEG Encoder",
                                         "VideoWindow1"};

void LogResult(bool ok, const char* success, const char* failure) {
  WriteLog(QString::fromLatin1(ok ? success : failure));
}

// Step 2: the ATI 550 family routes the TV sound only after the tuner has
// been given the country again and tuned.
void ReinitAtiSound(CaptureHost& host, TTVCard_Analog& card) {
  if (!card.FamilyAti550 || !card.Tuner) return;
  const CaptureDeviceSettings& settings = host.DeviceSettings();
  try {
    // The stored country is sent even when reInitSound is off; only the read-back and the retuning
    // below depend on that setting.
    if (settings.country.Stored()) {
      card.TunerCountryCode = settings.country.stored;
      card.Tuner->put_CountryCode(settings.country.stored);
    }
    if (!settings.reInitSound) return;
    // The code is read back from the tuner, so without a stored country the one the driver already
    // holds is sent again. A non-zero msiDriverCountry overrides it: read back 49 with an override
    // of 1 sends 1, with an override of 0 it sends 49.
    long code = 0;
    card.Tuner->get_CountryCode(code);
    card.TunerCountryCode = static_cast<int>(code);
    const int msi = settings.country.msiDriverCountry;
    if (msi != 0) card.TunerCountryCode = msi;
    card.Tuner->put_CountryCode(card.TunerCountryCode);
    // Tuning comes after the country because the sound is routed only then. The tuner is left on
    // channel 5; RestartTVPreview calls SetChannel once the rebuild has returned.
    card.Tuner->put_Channel(5, -1, -1);
    WriteLog(QStringLiteral("Inf - ATI Sound reinitialized, Country code : ") + QString::number(card.TunerCountryCode));
  } catch (const std::exception&) {
  }
}

// Step 3: everything below the capture filter and the broadcast filters go.
void TearDown(CaptureHost& host, TTVCard_Analog& card) {
  // Comes first because it takes the writer out and stops the graph before filters are removed. It
  // also drops DemuxFilter, which step 9 creates anew.
  StopBelowCaptureFilter(host, card);
  Graph& graph = *card.Graph;
  try {
    for (FilterPtr* tee : {&card.VideoTee, &card.AudioTee}) {
      // The record can hold a tee that is not in this graph yet, since RenderVideo and RenderAudio
      // add the tees only in steps 13 and 14. Such a tee is left alone. The pointers are not reset
      // either, so the same tees can be added again later in this rebuild.
      if (!*tee || (*tee)->GraphOwner() != &graph) continue;
      // What hangs below the tee is reached through its connections, so it has to go before the
      // tee itself is removed.
      RemoveDownstream(&graph, *tee);
      graph.RemoveFilter(*tee);
    }
  } catch (const std::exception&) {
  }
  for (const char* name : kBuildFilterNames)
    if (FilterPtr left = graph.FindFilterByName(QString::fromLatin1(name))) graph.RemoveFilter(left);
}

// Step 10: the two output pins with their stream IDs.
void ConfigureDemultiplexer(TTVCard_Analog& card) {
  const auto demux = card.DemuxFilter->Query<Mpeg2Demultiplexer>();
  if (!demux) {
    WriteLog(QStringLiteral("Err - FAILED to create Mpeg2Demux interface: ") + ErrorText(hr::E_NOINTERFACE));
    return;
  }
  WriteLog(QStringLiteral("Inf - Mpeg2Demux interface created."));
  // A pin that could not be created stays null and is reported again below as a missing map. Video
  // and audio are handled separately, so a failure of one still leaves the other configured.
  PinPtr videoPin, audioPin;
  LogResult(Succeeded(demux->CreateOutputPin(DemuxVideoType(), QStringLiteral("Video"), videoPin)),
            "Inf - Create DEMUX Video Output Pin Succeded.", "Err - Create DEMUX Video Output Pin FAILED.");
  LogResult(Succeeded(demux->CreateOutputPin(DemuxAudioType(), QStringLiteral("Audio"), audioPin)),
            "Inf - Create DEMUX Audio Output Pin Succeded.", "Err - Create DEMUX Audio Output Pin FAILED.");
  const auto videoMap = videoPin ? videoPin->Query<StreamIdMap>() : nullptr;
  if (!videoMap) {
    WriteLog(QStringLiteral("Err - Failed IID_IMPEG2PIDMap VideoPin."));
  } else {
    WriteLog(QStringLiteral("Inf - Video PID config."));
    // In an MPEG program stream 0xE0 is the first video stream and 0xC0 the first MPEG audio
    // stream. The mapping tells the demultiplexer which packets leave through which pin; without
    // it the pin exists but gets no data.
    LogResult(Succeeded(videoMap->MapStreamId(kVideoStreamId, 1, 0, 0)), "Inf - Video PID has been set.",
              "Err - Failed to set Video PID.");
  }
  const auto audioMap = audioPin ? audioPin->Query<StreamIdMap>() : nullptr;
  if (!audioMap) {
    WriteLog(QStringLiteral("Err - Failed IID_IMPEG2PIDMap AudioPin."));
  } else {
    WriteLog(QStringLiteral("Inf - Audio PID config."));
    LogResult(Succeeded(audioMap->MapStreamId(kAudioStreamId, 1, 0, 0)), "Inf - Audio PID has been set.",
              "Err - Failed to set Audio PID.");
  }
}

// The index counts from 0 over input pins only, connected or not, because seen grows only after
// the direction test has passed. With pins output, input, input, index 1 gives the third pin. Null
// when there are fewer inputs.
PinPtr InputPin(const FilterPtr& filter, int index) {
  int seen = 0;
  for (const PinPtr& pin : filter->Pins())
    if (pin->Direction() == PinDirection::Input && seen++ == index) return pin;
  return nullptr;
}

// Unlike InputPin this chooses by media type and skips connected pins, so a pin taken by the video
// is not offered again for the sound. Null when no free input accepts the type.
PinPtr FreeInputPin(const FilterPtr& filter, MajorType type) {
  for (const PinPtr& pin : filter->Pins())
    if (pin->Direction() == PinDirection::Input && !pin->IsConnected() && MajorTypeMatches(type, pin->Major()))
      return pin;
  return nullptr;
}

// How step 12 ended, which decides what follows. Yes goes on to video and sound. Failed skips both
// but still joins the writer, lists the graph and runs it. NoInput means that no source for the
// demultiplexer was found, so the graph is run at once and steps 13 to 15 are left out.
enum class Fed { Yes, Failed, NoInput };

// Step 12, encoder path: the separate encoder between the 656 (and I2S)
// pins and the demultiplexer.
Fed FeedThroughEncoder(CaptureHost& host, TTVCard_Analog& card) {
  Graph& graph = *card.Graph;
  // TearDown has already removed the old encoder from the graph by its name; this lets go of the
  // record's own reference before the search begins.
  card.EncoderFilter.reset();
  card.EncoderFilter =
      FindMpegEncoder(card.SpecialVideoPin, graph, card.FamilyAti550, capture_detail::IncludeVirtualDevices(host));
  if (!card.EncoderFilter) {
    WriteLog(QStringLiteral("Err - No MPEG ENCODER Filter found."));
    return Fed::NoInput;
  }
  // For this family the inputs are chosen by position: input 0 takes the 656 video, input 1 the
  // I2S sound. The other cards choose by media type. Connection failures in this branch are logged
  // but do not decide the result; the render from the encoder to the demultiplexer below does.
  if (card.FamilyAti550) {
    try {
      card.EncoderInPin = InputPin(card.EncoderFilter, 0);
      if (!card.EncoderInPin) WriteLog(QStringLiteral("Err - PIN -> Encoder : ") + ErrorText(hr::VFW_E_NOT_FOUND));
      else WriteLog(QStringLiteral("Inf - PIN -> Encoder OK"));
      const MediaResult video = graph.Connect(card.SpecialVideoPin, card.EncoderInPin);
      if (Succeeded(video)) WriteLog(QStringLiteral("Inf - 656 Rendered OK"));
      else WriteLog(QStringLiteral("Err - 656 Rendered error ") + ErrorText(video));
      if (card.SpecialAudioPin) {
        // EncoderInPin is reused, so after this branch the record holds the sound input if there
        // is an I2S pin, otherwise the video input.
        card.EncoderInPin = InputPin(card.EncoderFilter, 1);
        if (!card.EncoderInPin) WriteLog(QStringLiteral("Err - PIN -> Encoder : ") + ErrorText(hr::VFW_E_NOT_FOUND));
        else WriteLog(QStringLiteral("Inf - PIN -> Encoder OK"));
        const MediaResult audio = graph.Connect(card.SpecialAudioPin, card.EncoderInPin);
        if (Succeeded(audio)) WriteLog(QStringLiteral("Inf - I2S Rendered OK"));
        else WriteLog(QStringLiteral("Err - I2S Rendered error ") + ErrorText(audio));
      }
    } catch (const std::exception&) {
    }
  } else {
    // Joined to the encoder's inputs rather than rendered: rendering would
    // also render the encoder's output on through the demultiplexer to
    // default renderers, and the demultiplexer's input would be taken.
    graph.Connect(card.SpecialVideoPin, FreeInputPin(card.EncoderFilter, MajorType::Video));
    if (card.SpecialAudioPin) graph.Connect(card.SpecialAudioPin, FreeInputPin(card.EncoderFilter, MajorType::Audio));
  }
  // The encoder, not the capture filter, is the source here, although the log texts name the
  // capture filter. It must follow the input connections above, and its result alone separates Yes
  // from Failed.
  const MediaResult r =
      card.GraphBuilder->RenderStream({}, MajorType::Stream, card.EncoderFilter, nullptr, card.DemuxFilter);
  if (Failed(r)) {
    WriteLog(QStringLiteral("Err - Failed to renderstream CaptureF->Mpeg2Demuxf: ") + ErrorText(r));
    return Fed::Failed;
  }
  WriteLog(QStringLiteral("Inf2 - Renderstream CaptureF->Mpeg2Demuxf OK."));
  return Fed::Yes;
}

// Step 12.
Fed FeedDemultiplexer(CaptureHost& host, TTVCard_Analog& card) {
  // A stream pin on the capture filter itself wins over the 656 path, so a separate encoder is
  // searched for only when the card has neither of these two pins. CaptureStreamPin is rendered
  // under the capture category; with only StreamPin the category stays empty.
  if (card.CaptureStreamPin || card.StreamPin) {
    const PinCategory category = card.CaptureStreamPin ? pin_category::Capture : PinCategory{};
    const MediaResult r =
        card.GraphBuilder->RenderStream(category, MajorType::Stream, card.CaptureFilter, nullptr, card.DemuxFilter);
    if (Failed(r)) {
      WriteLog(QStringLiteral("Err - Failed to renderstream CaptureF->Mpeg2Demuxf: ") + ErrorText(r));
      return Fed::Failed;
    }
    WriteLog(QStringLiteral("Inf - Renderstream CaptureF->Mpeg2Demuxf OK."));
    return Fed::Yes;
  }
  if (!card.SpecialVideoPin) return Fed::NoInput;
  return FeedThroughEncoder(host, card);
}

// Step 13; false when the video could not be rendered (no sound then).
bool RenderVideo(TTVCard_Analog& card, const FilterPtr& window) {
  Graph& graph = *card.Graph;
  CaptureGraphBuilder& builder = *card.GraphBuilder;
  MediaResult r = hr::S_OK;
  // For a broadcast the decoder sits in front of the tee, so the window and the writer's branch
  // both receive decoded pictures. Without a broadcast the demultiplexer is rendered through the
  // decoder straight to the window. A null VideoDecoderFilter leaves the choice of decoder to the
  // graph.
  if (card.BroadcastPrepared) {
    if (card.VideoTee && Succeeded(graph.AddFilter(card.VideoTee, QStringLiteral("InfTeeV"))))
      WriteLog(QStringLiteral("Inf - InfTeeV Filter added to the graph."));
    else
      WriteLog(QStringLiteral("Err - InfteeV add Failed."));
    r = builder.RenderStream({}, MajorType::Video, card.DemuxFilter, card.VideoDecoderFilter, card.VideoTee);
    if (Failed(r)) WriteLog(QStringLiteral("Err - Failed to renderstream Mpeg2Demuxf_VideoPin->InfTeeV: ") + ErrorText(r));
    // With the preview disabled, the render into the tee decides the result of this method.
    // Otherwise r is overwritten by the render from the tee to the window, and that one decides.
    if (card.BroadcastSettings.DisablePreview) {
      WriteLog(QStringLiteral("Inf - Video Preview disabled."));
    } else {
      r = builder.RenderStream({}, MajorType::Video, card.VideoTee, nullptr, window);
      if (Failed(r)) WriteLog(QStringLiteral("Err - Failed to renderstream InfTeeV->VideoWindow1: ") + ErrorText(r));
    }
  } else {
    r = builder.RenderStream({}, MajorType::Video, card.DemuxFilter, card.VideoDecoderFilter, window);
  }
  if (Failed(r)) {
    WriteLog(QStringLiteral("Err - Failed to renderstream Mpeg2Demuxf_VideoPin->VideoWindow1: ") + ErrorText(r));
    return false;
  }
  WriteLog(QStringLiteral("Inf - Renderstream Mpeg2Demuxf_VideoPin->VideoWindow1 OK."));
  return true;
}

// Step 14.
void RenderAudio(CaptureHost& host, TTVCard_Analog& card) {
  Graph& graph = *card.Graph;
  CaptureGraphBuilder& builder = *card.GraphBuilder;
  MediaResult r = hr::S_OK;
  if (card.BroadcastPrepared) {
    // E_POINTER stands in for a missing tee, so that the log line below has a result to print.
    const MediaResult added = card.AudioTee ? graph.AddFilter(card.AudioTee, QStringLiteral("InfTeeA")) : hr::E_POINTER;
    if (Succeeded(added)) WriteLog(QStringLiteral("Inf - InfTeeA Filter added to the graph."));
    else WriteLog(QStringLiteral("Err - InfTeeA Hr : ") + ErrorText(added));
    // Without a stored decoder the platform's default decodes on the way
    // to the tee.
    if (card.AudioDecoderFilter) {
      // A stored decoder is reached in two renders: first from the demultiplexer with the decoder
      // as the end point, then from the decoder through the tee. The null end point of the second
      // render means the default audio renderer, so the sound is also played here while
      // broadcasting, even with the video preview disabled.
      r = builder.RenderStream({}, MajorType::Audio, card.DemuxFilter, nullptr, card.AudioDecoderFilter);
      if (Failed(r))
        WriteLog(QStringLiteral("Err - Failed to renderstream Mpeg2Demuxf_AudioPin->MPEGDecoder: ") + ErrorText(r));
      r = builder.RenderStream({}, MajorType::Audio, card.AudioDecoderFilter, card.AudioTee, nullptr);
    } else {
      r = builder.RenderStream({}, MajorType::Audio, card.DemuxFilter, card.AudioTee, nullptr);
    }
    if (Failed(r)) WriteLog(QStringLiteral("Err - Failed to renderstream InfTeeA->Audio Default: ") + ErrorText(r));
  } else {
    r = builder.RenderStream({}, MajorType::Audio, card.DemuxFilter, card.AudioDecoderFilter, nullptr);
  }
  if (Failed(r))
    WriteLog(QStringLiteral("Err - Failed to renderstream Mpeg2Demuxf_AudioPin->Audio Default: ") + ErrorText(r));
  else
    WriteLog(QStringLiteral("Inf - Renderstream Mpeg2Demuxf_AudioPin->Audio Default OK."));
  // Runs whatever the renders above returned.
  SetAudioRendererClock(host, card);
}

// Step 15.
void JoinWriterAndList(CaptureHost& host, TTVCard_Analog& card) {
  if (card.BroadcastPrepared) {
    // Starts as a failure so that a missing AsfWriter ends the same way as a failed join; an
    // exception becomes E_UNEXPECTED for the same reason.
    MediaResult joined = hr::E_POINTER;
    if (card.AsfWriter) {
      try {
        // The callback lets the join detach the video window without knowing the host.
        BroadcastJoin join{*card.Graph,         *card.GraphBuilder, card.BroadcastSettings,
                           card.VideoTee,       card.AudioTee,      *card.AsfWriter,
                           card.AsfWriterFilter, [&host] { host.DetachVideoWindow(); }};
        joined = ConnectASFWriter(join);
      } catch (const std::exception&) {
        joined = hr::E_UNEXPECTED;
      }
    }
    // Compared with S_OK rather than tested with Succeeded, so a success code such as S_FALSE also
    // counts as not joined and clears BroadcastPrepared.
    if (joined != hr::S_OK) {
      card.BroadcastPrepared = false;
      WriteLog(QStringLiteral("Err - ConnectASFWriter Failed."));
    }
  }
  // Listed after the join, so the log shows the graph as it will run.
  LogGraphListing(host, card, QStringLiteral("Inf - Mpeg Graph :"), QStringLiteral("Err - Mpeg Graph Listing."));
}

// Step 16.
void RunGraph(CaptureHost& host, TTVCard_Analog& card) {
  // The volume is applied only after Run has returned; if Run throws, it is skipped. The closing
  // log line is written in both cases.
  try {
    card.Graph->Run();
    host.ApplyVolume();
  } catch (const std::exception&) {
  }
  WriteLog(QStringLiteral("Inf - Rebuilding Done."));
}

}  // namespace

MediaType DemuxVideoType() {
  MediaType type{MajorType::Video, MediaSubtype::Mpeg2Video};
  type.width = 720;
  type.height = 576;
  // Counted in units of 100 ns: 400000 x 100 ns = 40 ms per frame, which is 25 frames per second.
  type.avgTimePerFrame = 400000;
  type.bitRate = 4000000;
  return type;
}

MediaType DemuxAudioType() {
  MediaType type{MajorType::Audio, MediaSubtype::MpegAudio};
  type.channels = 2;
  type.sampleRate = 48000;
  type.bitRate = 256000;
  return type;
}

void RebuildMpegHardwareGraph(CaptureHost& host, TTVCard_Analog& card) {
  // Step 1.
  WriteLog(QStringLiteral("Inf - Rebuilding MPEG Hardware Graph."));
  // Nothing has been changed up to here, so without a graph or builder the record stays as it was.
  // The helpers dereference both without checking and rely on this test.
  if (!card.Graph || !card.GraphBuilder) return;
  Graph& graph = *card.Graph;
  // Steps 2 and 3.
  ReinitAtiSound(host, card);
  TearDown(host, card);
  // Step 4 makes the video window; it joins the graph only once the
  // encoder's inputs are connected (step 12), so rendering a 656 pin cannot
  // end in the window instead of the encoder.
  const std::shared_ptr<VideoRenderer> window = host.AttachVideoWindow();
  // Can be called on each exit path: the window is added only when no filter of that name is in
  // the graph. It is made after TearDown because StopBelowCaptureFilter detaches the host's video
  // window.
  auto addWindow = [&] {
    if (!graph.FindFilterByName(kVideoWindowName)) graph.AddFilter(window, kVideoWindowName);
  };
  // Step 5.
  if (card.HasMpegEncoder) {
    WriteLog(QStringLiteral("Inf - Capture Device with MPEG Hardware Encoding."));
  } else if (card.SpecialVideoPin) {
    WriteLog(QStringLiteral("Inf - Capture Device with MPEG Hardware Encoding - MCE compatible."));
    // The flag stays set in the record, so later rebuilds take the first branch and
    // RestartTVPreview chooses the MPEG path for this card.
    card.HasMpegEncoder = true;
  } else {
    WriteLog(QStringLiteral("Inf - Capture Device - NO MPEG Hardware Encoding."));
    // Nothing is rendered on this path: the window joins the graph unconnected and the graph is
    // run.
    addWindow();
    RunGraph(host, card);
    return;
  }
  // Step 6.
  if ((card.PreviewPin || card.CapturePin) && host.DeviceSettings().forcePreview) {
    // Unlike the exit above, this one leaves the graph stopped. RestartTVPreview builds the plain
    // preview itself when forcePreview is set.
    WriteLog(QStringLiteral("Inf - Capture Device has preview/capture video pin."));
    addWindow();
    return;
  }
  // Step 7.
  host.CorrectDeviceSettings(DeviceCorrection::LivePreviewOff);
  // Step 8.
  if (FindStoredDecoders(host, card)) {
    // Either decoder may be missing even when the search succeeded, hence the separate tests. They
    // have to be in the graph before steps 13 and 14 render through them.
    if (card.VideoDecoderFilter) graph.AddFilter(card.VideoDecoderFilter, QStringLiteral("MPEG Video Decoder"));
    if (card.AudioDecoderFilter) graph.AddFilter(card.AudioDecoderFilter, QStringLiteral("MPEG Audio Decoder"));
  } else {
    // Drops decoders bound by an earlier rebuild; null then makes steps 13 and 14 use the default
    // ones.
    card.VideoDecoderFilter.reset();
    card.AudioDecoderFilter.reset();
  }
  // Step 9.
  const QString missing = QStringLiteral("Mpeg2Demuxfilter is not installed");
  // The order of the tests matters: the filter is added only after it was created and is not null.
  // Each of the three failures is reported as not installed, and the reset keeps a demultiplexer
  // that never joined the graph out of the record. The graph is not run.
  if (Failed(CreateFilterByClsid(clsid::MPEG2Demultiplexer, card.DemuxFilter)) || !card.DemuxFilter ||
      Failed(graph.AddFilter(card.DemuxFilter, QStringLiteral("MPEG2Demuxf")))) {
    card.DemuxFilter.reset();
    addWindow();
    host.ShowMessage(missing);
    WriteLog(missing);
    return;
  }
  // Step 10.
  ConfigureDemultiplexer(card);
  // Step 11: drivers need a moment before their stream pin is rendered.
  WaitMilliseconds(500);
  // Step 12.
  const Fed fed = FeedDemultiplexer(host, card);
  // A broadcast without preview shows nothing: no window waits for pictures.
  if (!(card.BroadcastPrepared && card.BroadcastSettings.DisablePreview)) addWindow();
  if (fed == Fed::NoInput) {
    RunGraph(host, card);
    return;
  }
  // Steps 13 and 14.
  if (fed == Fed::Yes && RenderVideo(card, window)) RenderAudio(host, card);
  // Steps 15 and 16.
  JoinWriterAndList(host, card);
  RunGraph(host, card);
}

}  // namespace vantora
