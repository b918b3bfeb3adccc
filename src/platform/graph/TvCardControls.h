#pragma once

// The controls of the virtual TV cards: tuner, crossbars, TV audio, video
// standard and picture amplifier, acting on one shared card state that the
// picture and the tone follow.

#include <gst/gst.h>

#include <QMutex>
#include <QString>

#include <map>
#include <vector>

#include "platform/graph/ControlInterfaces.h"

namespace vantora::detail {

struct TvCardState {
  QMutex mutex;
  long country = 1;
  TunerInputType inputType = TunerInputType::Cable;
  long channel = 4;
  long standard = 0x10;  // PAL B
  long videoConnector = connector::VideoTuner;
  int videoConnectorNumber = 0;
  long audioMode = 1;
  std::map<ProcAmpProperty, long> procAmp;
  // Elements in the capture filter's bin, which outlives the controls' use.
  GstElement* picture = nullptr;
  GstElement* balance = nullptr;
  GstElement* tone = nullptr;

  // Picture and tone for the current input and channel; mutex held.
  void ApplyInput();
  // Text written into the picture.
  QString InputText();
};

class VirtualTuner : public TvTuner {
 public:
  explicit VirtualTuner(std::shared_ptr<TvCardState> state) : state_(std::move(state)) {}
  MediaResult put_CountryCode(long code) override;
  MediaResult get_CountryCode(long& code) override;
  MediaResult put_InputType(long index, TunerInputType type) override;
  MediaResult get_InputType(long index, TunerInputType& type) override;
  MediaResult put_Channel(long channel, long videoSubChannel, long audioSubChannel) override;
  MediaResult get_Channel(long& channel) override;
  MediaResult ChannelMinMax(long& minimum, long& maximum) override;

 private:
  std::shared_ptr<TvCardState> state_;
};

class VirtualTvAudio : public TvAudio {
 public:
  explicit VirtualTvAudio(std::shared_ptr<TvCardState> state) : state_(std::move(state)) {}
  MediaResult put_TVAudioMode(long mode) override;
  MediaResult get_TVAudioMode(long& mode) override;

 private:
  std::shared_ptr<TvCardState> state_;
};

// A crossbar with the given input connectors and one decoder output per
// kind present (video decoder, audio decoder).
class VirtualCrossbar : public Crossbar {
 public:
  VirtualCrossbar(std::shared_ptr<TvCardState> state, std::vector<long> inputs);
  MediaResult get_PinCounts(long& outputs, long& inputs) override;
  MediaResult get_CrossbarPinInfo(bool isInput, long index, long& related, long& physicalType) override;
  MediaResult Route(long output, long input) override;
  MediaResult get_IsRoutedTo(long output, long& input) override;

 private:
  static bool IsVideo(long type) { return type < 0x1000; }
  std::shared_ptr<TvCardState> state_;
  std::vector<long> inputs_;
  std::vector<long> outputs_;
  std::vector<long> routes_;
};

class VirtualVideoDecoder : public AnalogVideoDecoder {
 public:
  explicit VirtualVideoDecoder(std::shared_ptr<TvCardState> state) : state_(std::move(state)) {}
  MediaResult AvailableTVFormats(long& formats) override;
  MediaResult put_TVFormat(long format) override;
  MediaResult get_TVFormat(long& format) override;

 private:
  std::shared_ptr<TvCardState> state_;
};

class VirtualProcAmp : public VideoProcAmp {
 public:
  explicit VirtualProcAmp(std::shared_ptr<TvCardState> state);
  MediaResult GetRange(ProcAmpProperty property, long& minimum, long& maximum, long& step, long& defaultValue,
                   long& flags) override;
  MediaResult Get(ProcAmpProperty property, long& value, long& flags) override;
  MediaResult Set(ProcAmpProperty property, long value, long flags) override;

 private:
  std::shared_ptr<TvCardState> state_;
};

}  // namespace vantora::detail
