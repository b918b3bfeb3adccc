#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "broadcast/BroadcastSettings.h"
#include "platform/graph/CaptureGraphBuilder.h"
#include "platform/graph/Graph.h"

namespace vantora {

class ConfigStore;
class TASFWriter;
class VideoRenderer;

// The record of a media-file source: its current graph (playback or
// broadcast) and the parts a broadcast adds to it.
struct TMediaFile_Source {
  TMediaFile_Source();
  ~TMediaFile_Source();

  QString MediaFileName;
  // Declared before the filters that live in it, so it is destroyed last.
  std::unique_ptr<Graph> FileGraph;
  std::unique_ptr<CaptureGraphBuilder> GraphBuilder;
  broadcast_settings BroadcastSettings;
  FilterPtr VideoTee;
  FilterPtr AudioTee;
  FilterPtr SourceFilter;
  FilterPtr AudioRenderer;
  std::unique_ptr<TASFWriter> AsfWriter;
  FilterPtr AsfWriterFilter;
};

// What the media-file source needs of its frame.
class MediaFileView {
 public:
  virtual ~MediaFileView() = default;
  virtual void SetCaptionSuffix(const QString& suffix) = 0;
  // Playing: "Stop playback" offered; otherwise "Play media file".
  virtual void ShowPlaybackItems(bool playing) = 0;
  virtual std::shared_ptr<VideoRenderer> AttachVideoWindow() = 0;
  virtual void DetachVideoWindow() = 0;
  // The volume steps of the frame, once a graph is built.
  virtual void ApplyVolume() = 0;
  virtual void SetPositionTimerEnabled(bool enabled) = 0;
  virtual void ShowPosition(int seekBarPosition, const QString& hint) = 0;
  // The graph is gone: plain caption, seek bar at 0, no position timer.
  virtual void MediaFileGraphCleared() = 0;
  // The file has played out.
  virtual void MediaFileComplete() = 0;
};

// Plays a media file in its frame and builds its broadcast graph with the
// two tees in front of the renderers.
class MediaFileSource {
 public:
  MediaFileSource(ConfigStore& store, int sourceNumber, MediaFileView& view);
  ~MediaFileSource();

  TMediaFile_Source& Record() { return record_; }

  void Play1Click();
  void Stopplayback1Click();
  void ChangeFile(const QString& path);
  // The file the next graph plays, stored for the next start; the name is
  // taken even when storing it fails (ConfigStoreError).
  void UseFile(const QString& path);
  void CreateGraphMediaFile();
  void ClearMediaFileGraph();
  void Timer1Timer();
  void SeekTo(int seekBarPosition);
  // Plays the file again from its start.
  void Rewind();

  // Narrows the stored stream type to the streams the file holds that can be
  // decoded: a file without a usable sound track broadcasts video only, one
  // without usable pictures sound only. When the file has nothing to
  // broadcast, the reason ("the file ... is not a media file").
  std::optional<QString> FitStreamType(std::uint8_t& streamType) const;

  // The graph's stream type for `file` going on air in a running
  // broadcast that carries `video` and `audio` (its writer's streams, fixed
  // at its start): the streams of both; the writer fills in one the file
  // lacks. The reason when they have none in common.
  static std::optional<QString> OnAirStreamType(const QString& file, bool video, bool audio,
                                                std::uint8_t& streamType);

  // Why a file cannot be a media source ("The media type of this file is
  // not recognized."), or nothing when it can be played.
  static std::optional<QString> FileProblem(const QString& fileName);
  bool FileMissing() const;

  // ".WAV", ".MP3", ".OGG" or ".WMA", in any letter case.
  static bool IsAudioOnlyFile(const QString& fileName);

 private:
  void NewGraph();
  void AddVideoTee();
  void AddAudioTee();
  void SpliceTee(const PinPtr& upstreamPin, const PinPtr& rendererPin, const FilterPtr& tee, const QString& kind,
                 const FilterPtr& renderer, const QString& rendererLabel);

  ConfigStore& store_;
  const int sourceNumber_;
  MediaFileView& view_;
  TMediaFile_Source record_;
};

}  // namespace vantora
