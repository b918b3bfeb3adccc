#pragma once

// Control interfaces of capture devices and special filters. Each call returns
// a result code the callers log with ErrorText.

#include <QString>

#include <atomic>

#include "platform/Result.h"
#include "platform/graph/FilterInterface.h"

namespace vantora {

// Format of a video output pin.
class StreamConfig : public FilterInterface {
 public:
  virtual MediaResult GetFormat(MediaType& type) = 0;
  // Takes width and height of the type; the device keeps its format when it
  // refuses them.
  virtual MediaResult SetFormat(const MediaType& type) = 0;
};

// Analog video standards, as bit values (0x1 NTSC M ... 0x100000 PAL N combination).
class AnalogVideoDecoder : public FilterInterface {
 public:
  virtual MediaResult AvailableTVFormats(long& formats) = 0;
  virtual MediaResult put_TVFormat(long format) = 0;
  virtual MediaResult get_TVFormat(long& format) = 0;
};

enum class TunerInputType { Cable = 0, Antenna = 1 };

class TvTuner : public FilterInterface {
 public:
  virtual MediaResult put_CountryCode(long code) = 0;
  virtual MediaResult get_CountryCode(long& code) = 0;
  virtual MediaResult put_InputType(long index, TunerInputType type) = 0;
  virtual MediaResult get_InputType(long index, TunerInputType& type) = 0;
  virtual MediaResult put_Channel(long channel, long videoSubChannel, long audioSubChannel) = 0;
  virtual MediaResult get_Channel(long& channel) = 0;
  virtual MediaResult ChannelMinMax(long& minimum, long& maximum) = 0;
};

// Sound decoding of a TV card (stereo, SAP ...); modes as bit values.
class TvAudio : public FilterInterface {
 public:
  virtual MediaResult put_TVAudioMode(long mode) = 0;
  virtual MediaResult get_TVAudioMode(long& mode) = 0;
};

// Physical connector types of crossbar pins.
namespace connector {
inline constexpr long VideoTuner = 1;
inline constexpr long VideoComposite = 2;
inline constexpr long VideoSVideo = 3;
inline constexpr long VideoDecoder = 12;
inline constexpr long AudioTuner = 0x1000;
inline constexpr long AudioLine = 0x1001;
inline constexpr long AudioDecoder = 0x1009;
}  // namespace connector

class Crossbar : public FilterInterface {
 public:
  virtual MediaResult get_PinCounts(long& outputs, long& inputs) = 0;
  // Pin index within its side; related is the index of the paired pin
  // (video and audio of one input), or -1.
  virtual MediaResult get_CrossbarPinInfo(bool isInput, long index, long& related, long& physicalType) = 0;
  virtual MediaResult Route(long output, long input) = 0;
  virtual MediaResult get_IsRoutedTo(long output, long& input) = 0;
};

enum class ProcAmpProperty { Brightness = 0, Contrast = 1, Hue = 2, Saturation = 3, Sharpness = 4 };
inline constexpr long kProcAmpFlagsAuto = 1;
inline constexpr long kProcAmpFlagsManual = 2;

class VideoProcAmp : public FilterInterface {
 public:
  virtual MediaResult GetRange(ProcAmpProperty property, long& minimum, long& maximum, long& step, long& defaultValue,
                           long& flags) = 0;
  virtual MediaResult Get(ProcAmpProperty property, long& value, long& flags) = 0;
  virtual MediaResult Set(ProcAmpProperty property, long value, long flags) = 0;
};

// Maps elementary streams of a program stream to a demultiplexer output pin.
class StreamIdMap : public FilterInterface {
 public:
  // contentType 1: program elementary stream.
  virtual MediaResult MapStreamId(unsigned streamId, unsigned contentType, unsigned long substreamFilter,
                              int dataOffset) = 0;
};

class Mpeg2Demultiplexer : public FilterInterface {
 public:
  virtual MediaResult CreateOutputPin(const MediaType& type, const QString& name, PinPtr& pin) = 0;
};

// A clock a graph can run on.
class ReferenceClock : public FilterInterface {
 public:
  virtual ~ReferenceClock() = default;
  // Current time in 100 ns units.
  virtual MediaResult GetTime(qint64& time) = 0;
};

// A file source that starts its file over at the end without ending its
// streams: time runs on, so what follows sees one continuous stream.
class SourceLoop : public FilterInterface {
 public:
  virtual void SetLooping(bool looping) = 0;
  // While looping: goes to the position (100 ns units) with time running on.
  virtual void Seek(qint64 position) = 0;
  // How often the file has started over.
  virtual int Loops() const = 0;
};

// Marks the default audio renderer; its filter is found through it.
class AudioRendererControl : public FilterInterface {
 public:
  explicit AudioRendererControl(const std::atomic<int>& buffers) : buffers_(buffers) {}
  // Sound buffers the renderer has received since it was made.
  int BuffersReceived() const { return buffers_.load(); }

 private:
  const std::atomic<int>& buffers_;
};

}  // namespace vantora
