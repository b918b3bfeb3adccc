#pragma once

// What the capture device settings dialog gets of a source's capture record:
// the graph (for the volume) and the live device's control interfaces and
// filters, shared with the record so the dialog drives the running device.
// The record itself stays with its source.

#include <array>
#include <memory>

#include "capture/TVCard_Analog.h"

namespace vantora {

struct CaptureRecordCopy {
  vantora::Graph* Graph = nullptr;
  std::shared_ptr<TvTuner> Tuner;
  std::shared_ptr<TvAudio> TVAudio;
  std::shared_ptr<vantora::Crossbar> Crossbar;
  std::shared_ptr<vantora::Crossbar> Crossbar2;
  std::shared_ptr<AnalogVideoDecoder> VideoDecoder;
  std::shared_ptr<vantora::VideoProcAmp> VideoProcAmp;
  vantora::Graph* FilterMapper = nullptr;
  FilterPtr CaptureFilter;
  FilterPtr TunerFilter;
  FilterPtr TVAudioFilter;
  FilterPtr CrossbarFilter;
  FilterPtr EncoderFilter;
  std::array<int, 11> CrossbarPins{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  bool HasMpegEncoder = false;
  bool FamilyAti550 = false;
};

inline CaptureRecordCopy CopyCaptureRecord(const TTVCard_Analog& card) {
  CaptureRecordCopy copy;
  copy.Graph = card.Graph.get();
  copy.Tuner = card.Tuner;
  copy.TVAudio = card.TVAudio;
  copy.Crossbar = card.Crossbar;
  copy.Crossbar2 = card.Crossbar2;
  copy.VideoDecoder = card.VideoDecoder;
  copy.VideoProcAmp = card.VideoProcAmp;
  copy.FilterMapper = card.FilterMapper;
  copy.CaptureFilter = card.CaptureFilter;
  copy.TunerFilter = card.TunerFilter;
  copy.TVAudioFilter = card.TVAudioFilter;
  copy.CrossbarFilter = card.CrossbarFilter;
  copy.EncoderFilter = card.EncoderFilter;
  copy.CrossbarPins = card.CrossbarPins;
  copy.HasMpegEncoder = card.HasMpegEncoder;
  copy.FamilyAti550 = card.FamilyAti550;
  return copy;
}

}  // namespace vantora
