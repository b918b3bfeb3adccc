/*
 * Translates the platform's capture controls into V4L2 ioctls on one shared device.
 * AttachV4l2Controls probes the device and adds the controls it finds of use, with crossbar, tuner
 * and TV audio as companion filters. Standards, sound modes and picture controls are mapped
 * through tables, and a requested value without an entry is refused. The crossbar lists the inputs
 * once, at construction, and routes by position in that list. The tuner object remembers country,
 * input type and channel itself, because the device is only given a frequency. Failed ioctls
 * arrive as negative errno values, which V4l2Result turns into result codes.
 */
#include "platform/graph/V4l2Controls.h"

#include <linux/videodev2.h>

#include <QString>

#include <array>
#include <cerrno>
#include <cstring>

#include "common/Countries.h"
#include "platform/graph/BinFilter.h"
#include "platform/graph/FrequencyTables.h"

namespace vantora::detail {
namespace {

// Ties one decoder bit to its V4L2 standard. The order of kStandards matters, since get_TVFormat
// reports the first match.
struct StandardPair {
  long analog;  // the decoder's standard bit
  v4l2_std_id v4l2;
};

// The decoder's standards in list order and the V4L2 standards they are.
constexpr std::array<StandardPair, 20> kStandards{{
    {0x1, V4L2_STD_NTSC_M},       {0x2, V4L2_STD_NTSC_M_JP},  {0x4, V4L2_STD_NTSC_443},
    {0x10, V4L2_STD_PAL_B},       {0x20, V4L2_STD_PAL_D},     {0x40, V4L2_STD_PAL_G},
    {0x80, V4L2_STD_PAL_H},       {0x100, V4L2_STD_PAL_I},    {0x200, V4L2_STD_PAL_M},
    {0x400, V4L2_STD_PAL_N},      {0x800, V4L2_STD_PAL_60},   {0x1000, V4L2_STD_SECAM_B},
    {0x2000, V4L2_STD_SECAM_D},   {0x4000, V4L2_STD_SECAM_G}, {0x8000, V4L2_STD_SECAM_H},
    {0x10000, V4L2_STD_SECAM_K},  {0x20000, V4L2_STD_SECAM_K1}, {0x40000, V4L2_STD_SECAM_L},
    {0x80000, V4L2_STD_SECAM_LC}, {0x100000, V4L2_STD_PAL_Nc},
}};

constexpr std::array<std::pair<ProcAmpProperty, unsigned>, 5> kControls{{
    {ProcAmpProperty::Brightness, V4L2_CID_BRIGHTNESS},
    {ProcAmpProperty::Contrast, V4L2_CID_CONTRAST},
    {ProcAmpProperty::Hue, V4L2_CID_HUE},
    {ProcAmpProperty::Saturation, V4L2_CID_SATURATION},
    {ProcAmpProperty::Sharpness, V4L2_CID_SHARPNESS},
}};

// Returns 0 for a property without a V4L2 control; GetRange, Get and Set test for that before
// their ioctl.
unsigned ControlId(ProcAmpProperty property) {
  for (const auto& [p, id] : kControls)
    if (p == property) return id;
  return 0;
}

// TV sound modes of the platform and of V4L2.
constexpr std::array<std::pair<long, unsigned>, 5> kAudioModes{{
    {0x1, V4L2_TUNER_MODE_MONO},
    {0x2, V4L2_TUNER_MODE_STEREO},
    {0x10, V4L2_TUNER_MODE_LANG1},
    {0x20, V4L2_TUNER_MODE_LANG2},
    {0x40, V4L2_TUNER_MODE_LANG1_LANG2},
}};

// The names sit in fixed-size arrays, so strnlen keeps the read inside the array even if no
// terminator is found.
QString NameOf(const __u8* name, std::size_t size) {
  return QString::fromUtf8(reinterpret_cast<const char*>(name), static_cast<qsizetype>(strnlen(reinterpret_cast<const char*>(name), size)));
}

// A control-only filter for the tuner or crossbar, as drivers expose them.
class ControlFilter : public BinFilter {
 public:
  explicit ControlFilter(QString name) : BinFilter(std::move(name)) {}
};

}  // namespace

// Expects 0 or a negative errno. A positive value would fall through to E_FAIL, so callers pass an
// ioctl's result through std::min(0, ...), which turns any success into 0.
MediaResult V4l2Result(int error) {
  switch (-error) {
    case 0: return hr::S_OK;
    case EINVAL:
    case ERANGE: return hr::E_INVALIDARG;
    case EBUSY: return hr::VFW_E_WRONG_STATE;
    case ENOTTY: return hr::E_NOTIMPL;
    case ENODEV:
    case ENXIO: return hr::VFW_E_NO_CAPTURE_HARDWARE;
    case EACCES:
    case EPERM: return hr::E_ACCESSDENIED;
    default: return hr::E_FAIL;
  }
}

// Asks for standards by rising index until the device refuses one, and collects the decoder bits.
// One V4L2 entry may cover several: PAL B/G adds 0x10 and 0x40, giving 0x50. A device that lists
// none gets E_NOTIMPL, which keeps AttachV4l2Controls from adding this interface.
MediaResult V4l2VideoDecoder::AvailableTVFormats(long& formats) {
  formats = 0;
  for (unsigned i = 0;; ++i) {
    v4l2_standard standard{};
    standard.index = i;
    if (device_->Ioctl(VIDIOC_ENUMSTD, &standard) < 0) break;
    for (const StandardPair& pair : kStandards)
      if (standard.id & pair.v4l2) formats |= pair.analog;
  }
  return formats ? hr::S_OK : hr::E_NOTIMPL;
}

// The format must equal one table entry, so a combination such as 0x50 is refused. If the
// enumeration fails, available stays 0 and nothing matches.
MediaResult V4l2VideoDecoder::put_TVFormat(long format) {
  long available = 0;
  AvailableTVFormats(available);
  for (const StandardPair& pair : kStandards)
    if (pair.analog == format && (available & format)) {
      v4l2_std_id id = pair.v4l2;
      return V4l2Result(std::min(0, device_->Ioctl(VIDIOC_S_STD, &id)));
    }
  return hr::E_INVALIDARG;
}

MediaResult V4l2VideoDecoder::get_TVFormat(long& format) {
  v4l2_std_id id = 0;
  const int result = device_->Ioctl(VIDIOC_G_STD, &id);
  if (result < 0) return V4l2Result(result);
  format = 0;
  // The device may report a set of standards. The first entry wholly contained in it wins, so a
  // set with PAL B and PAL G gives 0x10, PAL B.
  for (const StandardPair& pair : kStandards)
    if ((id & pair.v4l2) == pair.v4l2) {
      format = pair.analog;
      break;
    }
  return hr::S_OK;
}

// Builds the pin list with video inputs first and audio inputs after them. Each enumeration
// restarts at 0, so Input.index is the number within its own source, not the pin's position: with
// two video inputs, audio input 0 is pin 2. Each loop ends at the first index the device refuses.
V4l2Crossbar::V4l2Crossbar(std::shared_ptr<V4l2Device> device, MixerSoundInputs mixer)
    : device_(std::move(device)), mixer_(std::move(mixer)) {
  for (unsigned i = 0;; ++i) {
    v4l2_input input{};
    input.index = i;
    if (device_->Ioctl(VIDIOC_ENUMINPUT, &input) < 0) break;
    // Upper case without hyphens lets one test find S-Video and SVideo alike.
    const QString name = NameOf(input.name, sizeof input.name).toUpper().remove(QLatin1Char('-'));
    long type = connector::VideoComposite;
    if (input.type == V4L2_INPUT_TYPE_TUNER) type = connector::VideoTuner;
    else if (name.contains(QLatin1String("SVIDEO"))) type = connector::VideoSVideo;
    inputs_.push_back({type, i});
    ++videoInputs_;
  }
  for (unsigned i = 0;; ++i) {
    v4l2_audio audio{};
    audio.index = i;
    if (device_->Ioctl(VIDIOC_ENUMAUDIO, &audio) < 0) break;
    const QString name = NameOf(audio.name, sizeof audio.name).toUpper();
    const bool tuner = name.contains(QLatin1String("TUNER")) || name.contains(QLatin1String("TV"));
    inputs_.push_back({tuner ? connector::AudioTuner : connector::AudioLine, i});
    ++audioInputs_;
  }
  // Mixer routes step in only when the device lists no audio inputs of its own. Their index is a
  // position in mixer_.routes, and the mixer mark is set only with a switcher present, which Route
  // relies on when it calls Select.
  if (audioInputs_ == 0 && mixer_.switcher)
    for (std::size_t r = 0; r < mixer_.routes.size(); ++r) {
      inputs_.push_back({mixer_.routes[r].tuner ? connector::AudioTuner : connector::AudioLine,
                         static_cast<unsigned>(r), true});
      ++audioInputs_;
    }
  if (videoInputs_) outputs_.push_back(connector::VideoDecoder);
  if (audioInputs_) outputs_.push_back(connector::AudioDecoder);
}

bool V4l2Crossbar::HasTuner() const {
  for (const Input& in : inputs_)
    if (in.type == connector::VideoTuner) return true;
  return false;
}

MediaResult V4l2Crossbar::get_PinCounts(long& outputs, long& inputs) {
  outputs = static_cast<long>(outputs_.size());
  inputs = static_cast<long>(inputs_.size());
  return hr::S_OK;
}

MediaResult V4l2Crossbar::get_CrossbarPinInfo(bool isInput, long index, long& related, long& physicalType) {
  related = -1;
  if (isInput) {
    if (index < 0 || index >= static_cast<long>(inputs_.size())) return hr::E_INVALIDARG;
    physicalType = inputs_[static_cast<std::size_t>(index)].type;
    return hr::S_OK;
  }
  if (index < 0 || index >= static_cast<long>(outputs_.size())) return hr::E_INVALIDARG;
  physicalType = outputs_[static_cast<std::size_t>(index)];
  return hr::S_OK;
}

MediaResult V4l2Crossbar::Route(long output, long input) {
  if (output < 0 || output >= static_cast<long>(outputs_.size()) || input < 0 ||
      input >= static_cast<long>(inputs_.size()))
    return hr::E_INVALIDARG;
  const Input& in = inputs_[static_cast<std::size_t>(input)];
  const bool videoOut = outputs_[static_cast<std::size_t>(output)] == connector::VideoDecoder;
  // Connector types below 0x1000 are video, the others audio; the two kinds cannot be crossed.
  const bool videoIn = in.type < 0x1000;
  if (videoOut != videoIn) return hr::VFW_E_CANNOT_CONNECT;
  if (videoIn) {
    int index = static_cast<int>(in.index);
    return V4l2Result(std::min(0, device_->Ioctl(VIDIOC_S_INPUT, &index)));
  }
  if (in.mixer)
    return mixer_.switcher->Select(mixer_.routes[in.index], mixer_.routes) ? hr::S_OK : hr::E_FAIL;
  v4l2_audio audio{};
  audio.index = in.index;
  return V4l2Result(std::min(0, device_->Ioctl(VIDIOC_S_AUDIO, &audio)));
}

MediaResult V4l2Crossbar::get_IsRoutedTo(long output, long& input) {
  if (output < 0 || output >= static_cast<long>(outputs_.size())) return hr::E_INVALIDARG;
  const bool video = outputs_[static_cast<std::size_t>(output)] == connector::VideoDecoder;
  unsigned current = 0;
  int result = 0;
  if (video) {
    int index = 0;
    result = device_->Ioctl(VIDIOC_G_INPUT, &index);
    current = static_cast<unsigned>(index);
  } else {
    v4l2_audio audio{};
    result = device_->Ioctl(VIDIOC_G_AUDIO, &audio);
    current = audio.index;
  }
  if (result < 0) return V4l2Result(result);
  // Translates the device's input number back to a pin position. The kind must match too, because
  // video and audio numbers both start at 0. Mixer entries are passed over, since their index
  // counts routes and not device inputs. Without a match the answer is -1 with S_FALSE.
  for (std::size_t i = 0; i < inputs_.size(); ++i)
    if ((inputs_[i].type < 0x1000) == video && !inputs_[i].mixer && inputs_[i].index == current) {
      input = static_cast<long>(i);
      return hr::S_OK;
    }
  input = -1;
  return hr::S_FALSE;
}

// Worked out afresh on each call, so a new country or input type applies from the next
// put_Channel; changing them does not retune the device. An unknown country gives 0.
int V4l2Tuner::Table() const {
  int cable = 0, air = 0;
  if (!CountryTuningTables(static_cast<int>(country_), cable, air)) return 0;
  return inputType_ == TunerInputType::Cable ? cable : air;
}

MediaResult V4l2Tuner::put_CountryCode(long code) {
  int cable = 0, air = 0;
  if (!CountryTuningTables(static_cast<int>(code), cable, air)) return hr::E_INVALIDARG;
  country_ = code;
  return hr::S_OK;
}

MediaResult V4l2Tuner::get_CountryCode(long& code) {
  code = country_;
  return hr::S_OK;
}

MediaResult V4l2Tuner::put_InputType(long index, TunerInputType type) {
  if (index != 0) return hr::E_INVALIDARG;
  inputType_ = type;
  return hr::S_OK;
}

MediaResult V4l2Tuner::get_InputType(long index, TunerInputType& type) {
  if (index != 0) return hr::E_INVALIDARG;
  type = inputType_;
  return hr::S_OK;
}

// Looks up the channel's frequency, converts it to the tuner's own unit, checks it against the
// tuner's range and then tunes. The sub-channels are ignored.
MediaResult V4l2Tuner::put_Channel(long channel, long, long) {
  const qint64 hz = ChannelFrequencyHz(Table(), static_cast<int>(channel));
  if (hz <= 0) return hr::E_INVALIDARG;
  v4l2_tuner tuner{};
  tuner.index = 0;
  const int info = device_->Ioctl(VIDIOC_G_TUNER, &tuner);
  if (info < 0) return V4l2Result(info);
  // Tuners count in 62.5 kHz steps, or in 62.5 Hz steps when they say so.
  const double unit = (tuner.capability & V4L2_TUNER_CAP_LOW) ? 62.5 : 62500.0;
  v4l2_frequency frequency{};
  frequency.tuner = 0;
  frequency.type = V4L2_TUNER_ANALOG_TV;
  // Adding 0.5 rounds to the nearest step: 67.25 MHz becomes 1076 steps of 62.5 kHz, or 1076000
  // steps of 62.5 Hz. The range limits below use the same unit, and an upper limit of 0 is taken
  // as no limit.
  frequency.frequency = static_cast<__u32>(static_cast<double>(hz) / unit + 0.5);
  if (frequency.frequency < tuner.rangelow || (tuner.rangehigh && frequency.frequency > tuner.rangehigh))
    return hr::E_INVALIDARG;
  const int result = device_->Ioctl(VIDIOC_S_FREQUENCY, &frequency);
  if (result < 0) return V4l2Result(result);
  // Stored only after the device has accepted the frequency, so get_Channel keeps the last channel
  // tuned successfully, or 0 before the first.
  channel_ = channel;
  return hr::S_OK;
}

MediaResult V4l2Tuner::get_Channel(long& channel) {
  channel = channel_;
  return hr::S_OK;
}

// The limits depend on the current country and input type, so they must be asked for again after
// either changes.
MediaResult V4l2Tuner::ChannelMinMax(long& minimum, long& maximum) {
  const int table = Table();
  for (const ChannelRange& r : ChannelRanges())
    if (r.table == table) {
      minimum = r.lowest;
      maximum = r.highest;
      return hr::S_OK;
    }
  return hr::E_FAIL;
}

// The mode must equal one table entry; a combination such as 0x3 is refused. The tuner is read
// first, so that the structure written back holds the device's own values with just audmode
// changed.
MediaResult V4l2TvAudio::put_TVAudioMode(long mode) {
  for (const auto& [analog, v4l2] : kAudioModes)
    if (analog == mode) {
      v4l2_tuner tuner{};
      tuner.index = 0;
      const int info = device_->Ioctl(VIDIOC_G_TUNER, &tuner);
      if (info < 0) return V4l2Result(info);
      tuner.audmode = v4l2;
      return V4l2Result(std::min(0, device_->Ioctl(VIDIOC_S_TUNER, &tuner)));
    }
  return hr::E_INVALIDARG;
}

MediaResult V4l2TvAudio::get_TVAudioMode(long& mode) {
  v4l2_tuner tuner{};
  tuner.index = 0;
  const int info = device_->Ioctl(VIDIOC_G_TUNER, &tuner);
  if (info < 0) return V4l2Result(info);
  for (const auto& [analog, v4l2] : kAudioModes)
    if (v4l2 == tuner.audmode) {
      mode = analog;
      return hr::S_OK;
    }
  return hr::E_FAIL;
}

// One enabled picture control is enough to make the interface worth adding.
bool V4l2ProcAmp::Useful() {
  for (const auto& [property, id] : kControls) {
    v4l2_queryctrl query{};
    query.id = id;
    if (device_->Ioctl(VIDIOC_QUERYCTRL, &query) >= 0 && !(query.flags & V4L2_CTRL_FLAG_DISABLED)) return true;
  }
  return false;
}

MediaResult V4l2ProcAmp::GetRange(ProcAmpProperty property, long& minimum, long& maximum, long& step,
                              long& defaultValue, long& flags) {
  v4l2_queryctrl query{};
  query.id = ControlId(property);
  if (!query.id) return hr::E_INVALIDARG;
  const int result = device_->Ioctl(VIDIOC_QUERYCTRL, &query);
  if (result < 0) return V4l2Result(result);
  if (query.flags & V4L2_CTRL_FLAG_DISABLED) return hr::E_NOTIMPL;
  minimum = query.minimum;
  maximum = query.maximum;
  step = query.step;
  defaultValue = query.default_value;
  flags = kProcAmpFlagsManual;
  return hr::S_OK;
}

MediaResult V4l2ProcAmp::Get(ProcAmpProperty property, long& value, long& flags) {
  v4l2_control control{};
  control.id = ControlId(property);
  if (!control.id) return hr::E_INVALIDARG;
  const int result = device_->Ioctl(VIDIOC_G_CTRL, &control);
  if (result < 0) return V4l2Result(result);
  value = control.value;
  flags = kProcAmpFlagsManual;
  return hr::S_OK;
}

// Both flags are accepted, but only the value is sent. The range is left to the driver, whose
// ERANGE comes back as E_INVALIDARG.
MediaResult V4l2ProcAmp::Set(ProcAmpProperty property, long value, long flags) {
  if (flags != kProcAmpFlagsAuto && flags != kProcAmpFlagsManual) return hr::E_INVALIDARG;
  v4l2_control control{};
  control.id = ControlId(property);
  if (!control.id) return hr::E_INVALIDARG;
  control.value = static_cast<__s32>(value);
  return V4l2Result(std::min(0, device_->Ioctl(VIDIOC_S_CTRL, &control)));
}

// Does nothing without a filter or a device. The controls share the device pointer, so the device
// stays open while any of them lives.
void AttachV4l2Controls(const FilterPtr& capture, const std::shared_ptr<V4l2Device>& device,
                        MixerSoundInputs mixer) {
  if (!capture || !device) return;
  auto decoder = std::make_shared<V4l2VideoDecoder>(device);
  long formats = 0;
  if (Succeeded(decoder->AvailableTVFormats(formats))) capture->AddInterface(decoder);
  auto procAmp = std::make_shared<V4l2ProcAmp>(device);
  if (procAmp->Useful()) capture->AddInterface(procAmp);
  auto crossbar = std::make_shared<V4l2Crossbar>(device, std::move(mixer));
  // Returning here also leaves out the tuner and TV audio filters, as they hang on the crossbar: a
  // card with a single video input and no audio inputs gets none of the three.
  if (!crossbar->Useful()) return;
  FilterPtr crossbarFilter = MakeFilter<ControlFilter>(capture->DefaultName() + QStringLiteral(" Crossbar"));
  crossbarFilter->AddInterface(crossbar);
  if (crossbar->HasTuner()) {
    FilterPtr tuner = MakeFilter<ControlFilter>(capture->DefaultName() + QStringLiteral(" Tuner"));
    tuner->AddInterface(std::make_shared<V4l2Tuner>(device));
    FilterPtr tvAudio = MakeFilter<ControlFilter>(capture->DefaultName() + QStringLiteral(" TV Audio"));
    tvAudio->AddInterface(std::make_shared<V4l2TvAudio>(device));
    crossbarFilter->AddCompanion(tuner);
    crossbarFilter->AddCompanion(tvAudio);
  }
  capture->AddCompanion(crossbarFilter);
}

}  // namespace vantora::detail
