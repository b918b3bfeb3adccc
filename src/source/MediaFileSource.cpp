/*
 * Plays one media file through a filter graph, either plainly in the frame or as the feed of a
 * broadcast, and keeps the file's path in the store. Graph, filters and file name live together in
 * one record, and the view is told what to show. Play1Click builds a looping playback graph on
 * demand, while CreateGraphMediaFile builds a broadcast graph with a tee for each stream it
 * carries. Both go through NewGraph, and ClearMediaFileGraph takes either down and reloads the
 * file name from the store. The stream type checks examine the file apart from the graph.
 */
#include "source/MediaFileSource.h"

#include <QFileInfo>
#include <QTime>

#include <stdexcept>

#include "platform/graph/GraphUtils.h"
#include "common/Log.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "platform/Result.h"
#include "platform/WriterInGraph.h"
#include "settings/GraphDisplay.h"
#include "settings/MediaFile.h"
#include "platform/graph/ControlInterfaces.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/graph/MediaFileStreams.h"
#include "platform/graph/VideoRenderer.h"
#include "platform/wm/ASFWriter.h"

namespace vantora {
namespace {

const QString kVideoWindow = QStringLiteral("VideoWindow1");

// The remainder by one day keeps the value in QTime's range, so a position of 25 hours reads
// 01:00:00; fractions of a second are cut.
QString TimeOfDayText(qint64 milliseconds) {
  const QTime t = QTime(0, 0).addMSecs(milliseconds % (24LL * 3600 * 1000));
  return QStringLiteral("%1:%2:%3")
      .arg(t.hour(), 2, 10, QLatin1Char('0'))
      .arg(t.minute(), 2, 10, QLatin1Char('0'))
      .arg(t.second(), 2, 10, QLatin1Char('0'));
}

struct StepFailed : std::runtime_error {
  StepFailed() : std::runtime_error("step failed") {}
};

}  // namespace

TMediaFile_Source::TMediaFile_Source() = default;
TMediaFile_Source::~TMediaFile_Source() = default;

MediaFileSource::MediaFileSource(ConfigStore& store, int sourceNumber, MediaFileView& view)
    : store_(store), sourceNumber_(sourceNumber), view_(view) {
  record_.MediaFileName = ReadMediaFile(store_, sourceNumber_);
}

MediaFileSource::~MediaFileSource() = default;

// Goes by the extension alone, in upper or lower case: "song.mp3" matches, while a name without a
// dot does not.
bool MediaFileSource::IsAudioOnlyFile(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return false;
  const QString ext = fileName.mid(dot).toUpper();
  return ext == QLatin1String(".WAV") || ext == QLatin1String(".MP3") || ext == QLatin1String(".OGG") ||
         ext == QLatin1String(".WMA");
}

// Reports only the three results that speak against the file itself. Another failure of the
// examination yields nothing, so a file is not refused merely because it could not be examined.
std::optional<QString> MediaFileSource::FileProblem(const QString& fileName) {
  MediaFileStreams streams;
  const MediaResult examined = ExamineMediaFile(fileName, streams);
  if (examined == hr::ERROR_FILE_NOT_FOUND || examined == hr::VFW_E_UNKNOWN_FILE_TYPE ||
      examined == hr::VFW_E_UNSUPPORTED_STREAM)
    return ErrorText(examined);
  return std::nullopt;
}

// A directory or an empty name counts as missing too.
bool MediaFileSource::FileMissing() const { return !QFileInfo(record_.MediaFileName).isFile(); }

// Fits `streamType` to what the file can deliver: a film without usable sound turns video and
// audio into video only, and even a request for audio only becomes video only. A returned reason
// means the file cannot be broadcast; `streamType` may already have been set to audio only by the
// extension then.
std::optional<QString> MediaFileSource::FitStreamType(std::uint8_t& streamType) const {
  const QString& file = record_.MediaFileName;
  if (IsAudioOnlyFile(file)) streamType = stAudioOnly;
  MediaFileStreams streams;
  const MediaResult examined = ExamineMediaFile(file, streams);
  std::optional<QString> reason;
  if (examined == hr::ERROR_FILE_NOT_FOUND)
    reason = QStringLiteral("the file %1 does not exist").arg(file);
  else if (examined == hr::VFW_E_UNKNOWN_FILE_TYPE)
    reason = QStringLiteral("the file %1 is not a media file").arg(file);
  else if (examined == hr::VFW_E_UNSUPPORTED_STREAM)
    reason = QStringLiteral("no stream of the file %1 can be decoded").arg(file);
  if (reason) {
    WriteLog(QStringLiteral("Err - Failed broadcast start; Error: ") + *reason + u'.');
    return reason;
  }
  // An examination that could not be made leaves the stored type to the graph.
  if (Failed(examined)) {
    WriteLog(QStringLiteral("Err - The media file could not be examined: ") + ErrorText(examined));
    return std::nullopt;
  }
  if (!streams.audio && streamType != stVideoOnly) {
    streamType = stVideoOnly;
    WriteLog(streams.audioWithoutDecoder
                 ? QStringLiteral("Inf - The media file's sound track cannot be decoded: broadcasting video only.")
                 : QStringLiteral("Inf - The media file has no sound track: broadcasting video only."));
  } else if (!streams.video && streamType != stAudioOnly) {
    streamType = stAudioOnly;
    WriteLog(streams.videoWithoutDecoder
                 ? QStringLiteral("Inf - The media file's video cannot be decoded: broadcasting sound only.")
                 : QStringLiteral("Inf - The media file has no video: broadcasting sound only."));
  }
  return std::nullopt;
}

// Unlike in FitStreamType, what is on air is fixed by `video` and `audio`, and `streamType` only
// tells which of these streams the file supplies. With both on air, a silent film gives video
// only; on a broadcast of sound only, a film with sound gives audio only. A reason is returned
// when the file supplies none of the wanted streams, and `streamType` is then left untouched.
std::optional<QString> MediaFileSource::OnAirStreamType(const QString& file, bool video, bool audio,
                                                       std::uint8_t& streamType) {
  MediaFileStreams streams;
  // A file that could not be examined is tried with every stream on air.
  if (Failed(ExamineMediaFile(file, streams))) streams.video = streams.audio = true;
  // A file taken for audio by its extension supplies no pictures, even when the examination found
  // or assumed some.
  if (IsAudioOnlyFile(file)) streams.video = false;
  const bool pictures = video && streams.video;
  const bool sound = audio && streams.audio;
  if (!pictures && !sound) {
    if (video && audio) return QStringLiteral("the file %1 has nothing that can be decoded").arg(file);
    return video ? QStringLiteral("the broadcast carries pictures only and the file %1 has none").arg(file)
                 : QStringLiteral("the broadcast carries sound only and the file %1 has none").arg(file);
  }
  streamType = pictures && sound ? stVideoAndAudio : pictures ? stVideoOnly : stAudioOnly;
  if (video && !pictures) WriteLog(QStringLiteral("Inf - The media file has no video: its sound goes on air with the slate."));
  if (audio && !sound) WriteLog(QStringLiteral("Inf - The media file has no sound track: its pictures go on air with silence."));
  return std::nullopt;
}

// Expects no graph to be in place: Play1Click checks for that and CreateGraphMediaFile clears
// first. The builder is handed the graph it works on, so the graph must be made before it.
void MediaFileSource::NewGraph() {
  record_.SourceFilter.reset();
  record_.FileGraph = std::make_unique<Graph>();
  record_.FileGraph->SetLinearVolume(false);
  record_.FileGraph->SetGraphEdit(ReadGraphsShown(store_));
  record_.GraphBuilder = std::make_unique<CaptureGraphBuilder>(*record_.FileGraph);
  // The connection belongs to this one graph and ends when the graph is destroyed, so each new
  // graph has to be connected again.
  QObject::connect(record_.FileGraph.get(), &Graph::complete, [this] { view_.MediaFileComplete(); });
}

// Handles three cases: a broadcast graph is torn down and replaced by plain playback, a missing
// graph is built and run, and a stopped one is run again. A graph in another state is left as it
// is.
void MediaFileSource::Play1Click() {
  if (record_.AsfWriter) ClearMediaFileGraph();
  if (!record_.FileGraph) {
    WriteLog(QStringLiteral("Inf - Play MediaFile: ") + record_.MediaFileName);
    // Nothing to show: say so instead of playing black.
    if (FileMissing()) {
      WriteLog(QStringLiteral("Err - The media file is missing: ") + record_.MediaFileName);
      view_.SetCaptionSuffix(QStringLiteral(" - File missing"));
      view_.ShowPlaybackItems(false);
      return;
    }
    try {
      NewGraph();
      Graph& graph = *record_.FileGraph;
      // Plain playback starts over at the end; a broadcast graph ends with
      // its file instead (see the frame).
      graph.SetLooping(true);
      // The video window is put in the graph before the file is rendered, so that rendering finds
      // it there; an audio-only file gets none.
      if (IsAudioOnlyFile(record_.MediaFileName)) view_.DetachVideoWindow();
      else graph.AddFilter(view_.AttachVideoWindow(), kVideoWindow);
      const MediaResult rendered = graph.RenderFile(record_.MediaFileName);
      if (Succeeded(rendered)) WriteLog(QStringLiteral("Inf - MediaFile rendered OK."));
      else WriteLog(QStringLiteral("Err - Failed MediaFile render: ") + ErrorText(rendered));
      view_.ApplyVolume();
      // A graph that rendered nothing still runs, as the caption says.
      graph.Run();
      if (Succeeded(rendered)) view_.SetPositionTimerEnabled(true);
      view_.SetCaptionSuffix(Succeeded(rendered) ? QStringLiteral(" - Playing") : QStringLiteral(" - Cannot play the file"));
      view_.ShowPlaybackItems(true);
    } catch (const std::exception&) {
      WriteLog(QStringLiteral("Err - PlayGraph Init ERROR."));
    }
    return;
  }
  if (record_.FileGraph->State() == GraphState::Stopped) {
    record_.FileGraph->Run();
    view_.ShowPlaybackItems(true);
    view_.SetCaptionSuffix(QStringLiteral(" - Playing"));
  }
}

// Keeps the graph, so a later Play1Click can run it again without loading the file anew.
void MediaFileSource::Stopplayback1Click() {
  if (!record_.FileGraph) return;
  record_.FileGraph->Stop();
  view_.ShowPlaybackItems(false);
  view_.SetCaptionSuffix(QStringLiteral(" - Stopped"));
}

void MediaFileSource::ChangeFile(const QString& path) {
  // Clearing comes first because it reloads the file name from the store and would overwrite a
  // path set before it. When storing fails, the error still reaches the caller, but only after
  // playback was started.
  ClearMediaFileGraph();
  try {
    UseFile(path);
  } catch (const ConfigStoreError&) {
    // The new file plays even when it cannot be stored.
    Play1Click();
    throw;
  }
  Play1Click();
}

void MediaFileSource::UseFile(const QString& path) {
  // The record is set before the store is written, because the write can throw and ChangeFile then
  // plays the path from the record.
  record_.MediaFileName = path;
  WriteMediaFile(store_, sourceNumber_, path);
}

void MediaFileSource::ClearMediaFileGraph() {
  WriteLog(QStringLiteral("Inf - Clear MediaFileGraph..."));
  // With no graph, only the two log lines happen. Otherwise the writer leaves while the graph and
  // its filter still exist, and the graph is stopped and emptied before the filters, the builder
  // and the graph itself are released.
  if (record_.FileGraph) {
    if (record_.AsfWriter) LeaveWriterFromGraph(*record_.AsfWriter, *record_.FileGraph, record_.AsfWriterFilter);
    record_.FileGraph->Stop();
    record_.FileGraph->ClearGraph();
    record_.FileGraph->SetActive(false);
    view_.DetachVideoWindow();
    record_.SourceFilter.reset();
    record_.VideoTee.reset();
    record_.AudioTee.reset();
    record_.AudioRenderer.reset();
    record_.AsfWriterFilter.reset();
    record_.AsfWriter.reset();
    record_.GraphBuilder.reset();
    record_.FileGraph.reset();
    record_.BroadcastSettings = broadcast_settings{};
    view_.ShowPlaybackItems(false);
    // Returns to the stored path, so a name that was set in the record but could not be stored is
    // dropped here.
    record_.MediaFileName = ReadMediaFile(store_, sourceNumber_);
    view_.MediaFileGraphCleared();
  }
  WriteLog(QStringLiteral("Inf - Done."));
}

void MediaFileSource::Timer1Timer() {
  // A graph the user stopped has no position to show; that is no failure.
  if (!record_.FileGraph || record_.FileGraph->State() == GraphState::Stopped) return;
  qint64 duration = 0;
  qint64 position = 0;
  // Times come in units of 100 nanoseconds, so dividing by 10000 gives milliseconds; a duration
  // under one millisecond is refused because it becomes the divisor below.
  if (Failed(record_.FileGraph->GetDuration(duration)) || Failed(record_.FileGraph->GetCurrentPosition(position)) ||
      duration / 10000 <= 0) {
    WriteLog(QStringLiteral("Err - Failed Timer1."));
    return;
  }
  const qint64 durationMs = duration / 10000;
  // A looping broadcast's time runs past the file's end.
  const qint64 positionMs = (position / 10000) % durationMs;
  // The seek bar has 200 steps: 30 s into a 120 s file gives 30000 * 200 / 120000 = 50.
  view_.ShowPosition(static_cast<int>(positionMs * 200 / durationMs),
                     TimeOfDayText(positionMs) + QStringLiteral(" / ") + TimeOfDayText(durationMs));
}

void MediaFileSource::SeekTo(int seekBarPosition) {
  if (!record_.FileGraph) return;
  qint64 duration = 0;
  if (Failed(record_.FileGraph->GetDuration(duration))) return;
  // The inverse of the timer's scale: bar position 50 in a 120 s file gives 50 * 1,200,000,000 /
  // 200 = 300,000,000 units, which is 30 s.
  const qint64 position = seekBarPosition * duration / 200;
  // A broadcast's file is sought at the source, so the stream's time runs on
  // for the players and the saved file.
  if (const auto loop = record_.AsfWriter && record_.SourceFilter ? record_.SourceFilter->Query<SourceLoop>() : nullptr)
    loop->Seek(position);
  else
    record_.FileGraph->SetPositions(position, duration);
}

// Without a graph or a readable duration nothing moves, since SetPositions is given the end along
// with the start.
void MediaFileSource::Rewind() {
  qint64 duration = 0;
  if (record_.FileGraph && Succeeded(record_.FileGraph->GetDuration(duration)))
    record_.FileGraph->SetPositions(0, duration);
}

// Builds the broadcast graph without running it. The streams are first rendered to the local
// renderers, and the tees are then spliced into the finished connections. Failures on the way are
// logged and not reported to the caller, so a return does not prove that the graph is complete.
void MediaFileSource::CreateGraphMediaFile() {
  // Read before ClearMediaFileGraph, which resets BroadcastSettings; read after it, the type would
  // be the default one.
  const int streamType = record_.BroadcastSettings.StreamType;
  WriteLog(QStringLiteral("Inf - Start CreateGraphMediaFile."));
  ClearMediaFileGraph();
  try {
    NewGraph();
    Graph& graph = *record_.FileGraph;
    WriteLog(QStringLiteral("Inf - Loading filters."));
    if (streamType != stAudioOnly) CreateFilterByClsid(clsid::InfTee, record_.VideoTee);
    if (streamType != stVideoOnly) CreateFilterByClsid(clsid::InfTee, record_.AudioTee);

    FilterPtr source;
    const MediaResult added = graph.AddSourceFilter(record_.MediaFileName, QStringLiteral("Media File"), source);
    record_.SourceFilter = source;
    // A broadcast is a channel: at the end of the file it starts over with
    // its time running on, so players and the saved file see one stream.
    if (const auto loop = source ? source->Query<SourceLoop>() : nullptr) loop->SetLooping(true);
    if (Succeeded(added)) WriteLog(QStringLiteral("Inf - MediaFileFilter added."));
    else WriteLog(QStringLiteral("Err - Failed to add MediaFileFilter: ") + ErrorText(added));

    FilterPtr renderer;
    if (streamType == stAudioOnly) {
      view_.DetachVideoWindow();
    } else {
      renderer = view_.AttachVideoWindow();
      graph.AddFilter(renderer, kVideoWindow);
    }

    bool videoFailed = false;
    if (streamType != stAudioOnly) {
      const MediaResult r = record_.GraphBuilder->RenderStream({}, MajorType::Any, source, nullptr, renderer);
      videoFailed = Failed(r);
      if (videoFailed) WriteLog(QStringLiteral("Err - Failed Rendering video: ") + ErrorText(r));
      else WriteLog(QStringLiteral("Inf - Rendering video OK."));
    }

    if (streamType == stVideoAndAudio) {
      const MediaResult r = record_.GraphBuilder->RenderStream({}, MajorType::Audio, source, nullptr, nullptr);
      if (Failed(r)) WriteLog(QStringLiteral("Err - Failed Rendering audio: ") + ErrorText(r));
      else WriteLog(QStringLiteral("Inf - Rendering audio OK."));
      // Only when both renderings failed is the source's first output pin rendered by the graph
      // itself; a failure of the sound alone is just logged.
      if (Failed(r) && videoFailed) {
        PinPtr first;
        FindPinByDirection(&graph, QStringLiteral("Media File"), PinDirection::Output, first);
        const MediaResult second = first ? graph.Render(first) : hr::E_POINTER;
        WriteLog(QStringLiteral("Inf - Rendering audio 2nd attempt: ") + ErrorText(second));
      }
    } else if (streamType == stAudioOnly) {
      PinPtr first;
      FindPinByDirection(&graph, QStringLiteral("Media File"), PinDirection::Output, first);
      const MediaResult r = first ? graph.Render(first) : hr::E_POINTER;
      if (Failed(r)) WriteLog(QStringLiteral("Err - Failed Rendering audio: ") + ErrorText(r));
      else WriteLog(QStringLiteral("Inf - Rendering audio OK."));
    }

    // The tees come last, since splicing needs renderers that are already connected.
    if (streamType != stAudioOnly) AddVideoTee();
    if (streamType != stVideoOnly) AddAudioTee();
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - CreateGraphMediaFile Init ERROR."));
  }
  WriteLog(QStringLiteral("Inf - Done."));
}

// Puts the tee between a renderer and the pin that fed it, and renders the
// tee's first output to the renderer again; `kind` is "V" or "A".
void MediaFileSource::SpliceTee(const PinPtr& upstreamPin, const PinPtr& rendererPin, const FilterPtr& tee,
                                const QString& kind, const FilterPtr& renderer, const QString& rendererLabel) {
  Graph& graph = *record_.FileGraph;
  const QString teeName = QStringLiteral("InfTee") + kind;
  // Both pins are freed before the tee takes the upstream one. The callers fetch `upstreamPin`
  // beforehand, because the renderer's pin no longer leads to it once disconnected.
  if (upstreamPin) graph.Disconnect(upstreamPin);
  graph.Disconnect(rendererPin);
  if (Succeeded(graph.AddFilter(tee, teeName)))
    WriteLog(QStringLiteral("Inf - %1 Filter added to the graph.").arg(teeName));
  else
    WriteLog(QStringLiteral("Err - Inftee%1 add Failed.").arg(kind));
  PinPtr teeIn;
  FindPinByDirection(&graph, teeName, PinDirection::Input, teeIn);
  if (teeIn) {
    const MediaResult r = graph.Connect(upstreamPin, teeIn);
    if (Succeeded(r)) WriteLog(QStringLiteral("Inf - %1 input pin connected.").arg(teeName));
    else WriteLog(QStringLiteral("Err - %1 input connect failed: ").arg(teeName) + ErrorText(r));
  }
  const MediaResult r = record_.GraphBuilder->RenderStream({}, MajorType::Any, tee, nullptr, renderer);
  if (Failed(r))
    WriteLog(QStringLiteral("Err - Failed Rendering : CaptureF->%1->%2 ; Error: ").arg(teeName, rendererLabel) +
             ErrorText(r));
}

void MediaFileSource::AddVideoTee() {
  Graph& graph = *record_.FileGraph;
  try {
    PinPtr rendererPin;
    // The renderer is found by the fixed name it was added under in CreateGraphMediaFile; without
    // a connected input pin there is nothing to splice.
    const MediaResult found = FindConnectedPin(&graph, kVideoWindow, PinDirection::Input, rendererPin);
    const PinPtr upstreamPin = rendererPin ? rendererPin->ConnectedTo() : nullptr;
    WriteLog(QStringLiteral("Hr : ") + ErrorText(upstreamPin ? hr::S_OK : found));
    if (!rendererPin) throw StepFailed();
    SpliceTee(upstreamPin, rendererPin, record_.VideoTee, QStringLiteral("V"), graph.FindFilterByName(kVideoWindow),
              kVideoWindow);
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - Error adding InfTeeV."));
  }
}

void MediaFileSource::AddAudioTee() {
  Graph& graph = *record_.FileGraph;
  try {
    // The audio renderer came in during rendering, so no fixed name for it exists here. It is
    // found by searching downstream from the source for a filter that offers the renderer control,
    // and its own name then leads to its input pin.
    std::shared_ptr<AudioRendererControl> sound;
    const MediaResult found =
        record_.GraphBuilder->FindInterface(SearchDirection::DownstreamOnly, record_.SourceFilter, sound);
    if (Failed(found) || !sound) {
      WriteLog(QStringLiteral("Err - Could not find DirectSound Interface : ") + ErrorText(found));
      return;
    }
    record_.AudioRenderer = sound->OwnerFilter();
    if (!record_.AudioRenderer) {
      WriteLog(QStringLiteral("Err - Could not find Audio Renderer : ") + ErrorText(hr::E_NOINTERFACE));
      return;
    }
    const QString rendererName = record_.AudioRenderer->Name().left(128);
    PinPtr rendererPin;
    const MediaResult pinFound = FindConnectedPin(&graph, rendererName, PinDirection::Input, rendererPin);
    if (!rendererPin) throw StepFailed();
    const PinPtr upstreamPin = rendererPin->ConnectedTo();
    WriteLog(QStringLiteral("Inf - Pin connection result: ") + ErrorText(pinFound));
    SpliceTee(upstreamPin, rendererPin, record_.AudioTee, QStringLiteral("A"), record_.AudioRenderer,
              QStringLiteral("AudioRenderer"));
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - Error adding InfTeeA."));
  }
}

}  // namespace vantora
