#pragma once

// The controls of a V4L2 capture device: video standards, inputs and audio
// inputs as a crossbar, the tuner with channels from the country's tuning
// tables, TV sound modes and the picture controls.

#include <memory>

#include "platform/graph/ControlInterfaces.h"
#include "platform/graph/SoundInputs.h"
#include "platform/graph/V4l2Io.h"

namespace vantora::detail {

// The result code of a failed call (a negative errno).
MediaResult V4l2Result(int error);

// The sound inputs a card switches in its ALSA mixer.
struct MixerSoundInputs {
  std::vector<SoundInputRoute> routes;
  std::shared_ptr<SoundInputSwitch> switcher;
};

// Adds the interfaces the device supports to `capture`, and its tuner and
// crossbar as companion filters upstream of it. A card without V4L2 audio
// inputs gets its mixer's sound inputs on the crossbar instead.
void AttachV4l2Controls(const FilterPtr& capture, const std::shared_ptr<V4l2Device>& device,
                        MixerSoundInputs mixer = {});

class V4l2VideoDecoder : public AnalogVideoDecoder {
 public:
  explicit V4l2VideoDecoder(std::shared_ptr<V4l2Device> device) : device_(std::move(device)) {}
  MediaResult AvailableTVFormats(long& formats) override;
  MediaResult put_TVFormat(long format) override;
  MediaResult get_TVFormat(long& format) override;

 private:
  std::shared_ptr<V4l2Device> device_;
};

class V4l2Crossbar : public Crossbar {
 public:
  explicit V4l2Crossbar(std::shared_ptr<V4l2Device> device, MixerSoundInputs mixer = {});
  bool Useful() const { return videoInputs_ > 1 || audioInputs_ > 0; }
  bool HasTuner() const;
  MediaResult get_PinCounts(long& outputs, long& inputs) override;
  MediaResult get_CrossbarPinInfo(bool isInput, long index, long& related, long& physicalType) override;
  MediaResult Route(long output, long input) override;
  MediaResult get_IsRoutedTo(long output, long& input) override;

 private:
  struct Input {
    long type;
    unsigned index;      // the device's input or audio input number, or the mixer route
    bool mixer = false;  // switched in the card's mixer
  };
  std::shared_ptr<V4l2Device> device_;
  MixerSoundInputs mixer_;
  std::vector<Input> inputs_;
  std::vector<long> outputs_;
  int videoInputs_ = 0;
  int audioInputs_ = 0;
};

class V4l2Tuner : public TvTuner {
 public:
  explicit V4l2Tuner(std::shared_ptr<V4l2Device> device) : device_(std::move(device)) {}
  MediaResult put_CountryCode(long code) override;
  MediaResult get_CountryCode(long& code) override;
  MediaResult put_InputType(long index, TunerInputType type) override;
  MediaResult get_InputType(long index, TunerInputType& type) override;
  MediaResult put_Channel(long channel, long videoSubChannel, long audioSubChannel) override;
  MediaResult get_Channel(long& channel) override;
  MediaResult ChannelMinMax(long& minimum, long& maximum) override;

 private:
  int Table() const;
  std::shared_ptr<V4l2Device> device_;
  long country_ = 1;
  TunerInputType inputType_ = TunerInputType::Cable;
  long channel_ = 0;
};

class V4l2TvAudio : public TvAudio {
 public:
  explicit V4l2TvAudio(std::shared_ptr<V4l2Device> device) : device_(std::move(device)) {}
  MediaResult put_TVAudioMode(long mode) override;
  MediaResult get_TVAudioMode(long& mode) override;

 private:
  std::shared_ptr<V4l2Device> device_;
};

class V4l2ProcAmp : public VideoProcAmp {
 public:
  explicit V4l2ProcAmp(std::shared_ptr<V4l2Device> device) : device_(std::move(device)) {}
  bool Useful();
  MediaResult GetRange(ProcAmpProperty property, long& minimum, long& maximum, long& step, long& defaultValue,
                   long& flags) override;
  MediaResult Get(ProcAmpProperty property, long& value, long& flags) override;
  MediaResult Set(ProcAmpProperty property, long value, long flags) override;

 private:
  std::shared_ptr<V4l2Device> device_;
};

}  // namespace vantora::detail
