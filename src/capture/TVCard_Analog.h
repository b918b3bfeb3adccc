#pragma once

// The record of a capture source: the capture graph, its filters, pins and
// control interfaces, and the parts a broadcast adds, in their fixed order.

#include <QString>

#include <array>
#include <memory>

#include "broadcast/BroadcastSettings.h"
#include "platform/graph/CaptureGraphBuilder.h"
#include "platform/graph/ControlInterfaces.h"
#include "platform/graph/Graph.h"

namespace vantora {

class TASFWriter;

// Slots of TTVCard_Analog::CrossbarPins.
namespace crossbar_slot {
inline constexpr int SelectedAudioIn = 0;
inline constexpr int AudioDecoderOut = 1;
inline constexpr int AudioTunerIn = 2;
inline constexpr int AudioLineIn1 = 3;  // 3, 4, 5
inline constexpr int SelectedVideoIn = 6;
inline constexpr int VideoDecoderOut = 7;
inline constexpr int VideoTunerIn = 8;
inline constexpr int SVideoIn = 9;
inline constexpr int CompositeIn = 10;
}  // namespace crossbar_slot

struct TTVCard_Analog {
  TTVCard_Analog();
  ~TTVCard_Analog();
  TTVCard_Analog(const TTVCard_Analog&) = delete;
  TTVCard_Analog& operator=(const TTVCard_Analog&) = delete;

  int SourceNumber = 0;
  QString DeviceName;
  int DeviceIndex = 0;
  bool HasMpegEncoder = false;
  // Declared before the filters that live in it, so it is destroyed last.
  std::unique_ptr<vantora::Graph> Graph;
  // IFilterGraph of Graph: the same object here (null while released).
  vantora::Graph* FilterGraph = nullptr;
  std::unique_ptr<CaptureGraphBuilder> GraphBuilder;
  int TunerCountryCode = 0;
  broadcast_settings BroadcastSettings;
  FilterPtr VideoTee;
  FilterPtr AudioTee;
  std::unique_ptr<TASFWriter> AsfWriter;
  FilterPtr AsfWriterFilter;  // the writer as a filter of Graph while it is joined
  FilterPtr CaptureFilter;
  FilterPtr AudioCaptureFilter;
  FilterPtr TunerFilter;
  FilterPtr TVAudioFilter;
  FilterPtr DemuxFilter;
  FilterPtr EncoderFilter;
  FilterPtr CrossbarFilter;
  FilterPtr Crossbar2Filter;
  FilterPtr VideoDecoderFilter;
  FilterPtr AudioDecoderFilter;
  bool FamilyPvr250 = false;
  bool FamilyAti550 = false;
  std::shared_ptr<TvTuner> Tuner;
  std::shared_ptr<TvAudio> TVAudio;
  std::shared_ptr<AnalogVideoDecoder> VideoDecoder;
  std::shared_ptr<vantora::Crossbar> Crossbar;
  std::shared_ptr<vantora::Crossbar> Crossbar2;
  std::shared_ptr<vantora::VideoProcAmp> VideoProcAmp;
  PinPtr PreviewPin;
  PinPtr CapturePin;
  PinPtr CaptureStreamPin;
  PinPtr StreamPin;
  PinPtr HwcAudioPin;
  PinPtr SpecialAudioPin;
  PinPtr SpecialVideoPin;
  PinPtr EncoderInPin;
  PinPtr AudioPin;
  // IFilterMapper2 of Graph: the same object here (null while released).
  vantora::Graph* FilterMapper = nullptr;
  std::array<int, 11> CrossbarPins{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  bool BroadcastPrepared = false;

  // Releases every interface, filter, pin and the writer, and zeroes every
  // field (the empty record a build starts from). The graph must already be
  // stopped and emptied.
  void Reset();
};

}  // namespace vantora
