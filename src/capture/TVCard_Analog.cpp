/*
 * Returns the card record to its empty state, so that it can be filled for another source. Reset
 * lets go of the interfaces, pins and filters before the graph, then puts the plain fields back to
 * their defaults.
 */
#include "capture/TVCard_Analog.h"

#include "platform/wm/ASFWriter.h"

namespace vantora {

// Defaulted in this file, where ASFWriter is a complete type when AsfWriter is destroyed.
TTVCard_Analog::TTVCard_Analog() = default;
TTVCard_Analog::~TTVCard_Analog() = default;

// Only drops the record's references; it neither stops the graph nor removes filters from it.
void TTVCard_Analog::Reset() {
  // Interfaces and pins first, then filters, the writer and the graph last.
  Tuner.reset();
  TVAudio.reset();
  VideoDecoder.reset();
  Crossbar.reset();
  Crossbar2.reset();
  VideoProcAmp.reset();
  PreviewPin.reset();
  CapturePin.reset();
  CaptureStreamPin.reset();
  StreamPin.reset();
  HwcAudioPin.reset();
  SpecialAudioPin.reset();
  SpecialVideoPin.reset();
  EncoderInPin.reset();
  AudioPin.reset();
  VideoTee.reset();
  AudioTee.reset();
  CaptureFilter.reset();
  AudioCaptureFilter.reset();
  TunerFilter.reset();
  TVAudioFilter.reset();
  DemuxFilter.reset();
  EncoderFilter.reset();
  CrossbarFilter.reset();
  Crossbar2Filter.reset();
  VideoDecoderFilter.reset();
  AudioDecoderFilter.reset();
  AsfWriterFilter.reset();
  AsfWriter.reset();
  GraphBuilder.reset();
  FilterGraph = nullptr;
  FilterMapper = nullptr;
  Graph.reset();
  SourceNumber = 0;
  DeviceName.clear();
  DeviceIndex = 0;
  HasMpegEncoder = false;
  TunerCountryCode = 0;
  BroadcastSettings = broadcast_settings{};
  FamilyPvr250 = false;
  FamilyAti550 = false;
  CrossbarPins.fill(-1);
  BroadcastPrepared = false;
}

}  // namespace vantora
