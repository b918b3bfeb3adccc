/*
 * Imitates the controls of an analog TV card without hardware. Setters check their arguments and
 * store the values in a TvCardState that the control objects share. A new channel or video input
 * goes on through ApplyInput, which sets a test pattern and a tone on GStreamer elements, while
 * picture settings go straight to the balance element. The state's mutex guards the shared values;
 * setters hold it across ApplyInput, which takes no lock itself. The crossbar keeps its own
 * routing table and passes on just the video choice.
 */
#include "platform/graph/TvCardControls.h"

#include <QMutexLocker>

#include <array>

namespace vantora::detail {
namespace {

// One property's limits and its way into the picture. The balance element receives the device
// value times scale: brightness 50 becomes 0.5, and the defaults of contrast (50 / 50) and
// saturation (100 / 100) become 1.0.
struct ProcAmpRange {
  ProcAmpProperty property;
  long minimum, maximum, step, defaultValue;
  const char* balanceProperty;  // null: not shown in the picture
  double scale;                 // device value to picture value
};

// Ranges of a typical analog decoder, deliberately not 0..255.
constexpr std::array<ProcAmpRange, 5> kRanges{{
    {ProcAmpProperty::Brightness, -50, 50, 1, 0, "brightness", 1.0 / 100},
    {ProcAmpProperty::Contrast, 0, 100, 1, 50, "contrast", 1.0 / 50},
    {ProcAmpProperty::Hue, -90, 90, 1, 0, "hue", 1.0 / 90},
    {ProcAmpProperty::Saturation, 0, 200, 1, 100, "saturation", 1.0 / 100},
    {ProcAmpProperty::Sharpness, 0, 15, 1, 8, nullptr, 0},
}};

const ProcAmpRange* RangeOf(ProcAmpProperty property) {
  for (const ProcAmpRange& r : kRanges)
    if (r.property == property) return &r;
  return nullptr;
}

// A picture of its own for each channel, every one of them moving, so that a
// tuned channel is recognised at a glance and never looks like a still.
constexpr std::array<const char*, 12> kChannelPatterns{
    "smpte",   "ball",   "bar",    "checkers-8", "circular",   "zone-plate", "chroma-zone-plate",
    "pinwheel", "spokes", "colors", "checkers-2", "smpte-rp-219"};

// Every standard of the decoder list: NTSC M ... PAL N combination, 0x8 unused.
constexpr long kAllStandards = 0x1FFFF7;

constexpr long kLowestChannel = 1;
constexpr long kHighestChannel = 368;

}  // namespace

// Channel numbers wrap round: channel 4 gives pattern 4, circular, and 220 + 4 * 20 = 300 Hz;
// channel 368 gives pattern 368 % 12 = 8, spokes, and 380 Hz. This must not call InputText, which
// locks the same non-recursive mutex.
void TvCardState::ApplyInput() {
  if (picture) {
    const char* pattern = videoConnector == connector::VideoTuner
                              ? kChannelPatterns[static_cast<std::size_t>(channel) % kChannelPatterns.size()]
                          : videoConnector == connector::VideoSVideo ? "checkers-4"
                                                                     : "colors";
    // The pattern is given by name, and this call converts the text to the property's enum value,
    // which g_object_set would not do.
    gst_util_set_object_arg(G_OBJECT(picture), "pattern", pattern);
    // The other pictures scroll; the zone plates need rings and a phase
    // that turns, or they show flat grey.
    g_object_set(picture, "kx2", 20, "ky2", 20, "kt", 1, nullptr);
  }
  // The tone follows the channel number whichever connector is chosen. The sum must stay a double,
  // since variadic arguments are not converted to the property's type.
  if (tone) g_object_set(tone, "freq", 220.0 + static_cast<double>(channel % 20) * 20.0, nullptr);
}

// Takes the mutex itself, so the caller must not already hold it. Connector numbers count from 0
// in the state and from 1 in the text: number 1 reads Composite 2.
QString TvCardState::InputText() {
  QMutexLocker lock(&mutex);
  switch (videoConnector) {
    case connector::VideoTuner:
      return QStringLiteral("Channel %1 (%2)")
          .arg(channel)
          .arg(inputType == TunerInputType::Cable ? QStringLiteral("cable") : QStringLiteral("air"));
    case connector::VideoSVideo: return QStringLiteral("S-Video %1").arg(videoConnectorNumber + 1);
    default: return QStringLiteral("Composite %1").arg(videoConnectorNumber + 1);
  }
}

MediaResult VirtualTuner::put_CountryCode(long code) {
  if (code <= 0 || code > 0xFFFF) return hr::E_INVALIDARG;
  QMutexLocker lock(&state_->mutex);
  state_->country = code;
  return hr::S_OK;
}

MediaResult VirtualTuner::get_CountryCode(long& code) {
  QMutexLocker lock(&state_->mutex);
  code = state_->country;
  return hr::S_OK;
}

MediaResult VirtualTuner::put_InputType(long index, TunerInputType type) {
  if (index != 0) return hr::E_INVALIDARG;
  QMutexLocker lock(&state_->mutex);
  state_->inputType = type;
  return hr::S_OK;
}

MediaResult VirtualTuner::get_InputType(long index, TunerInputType& type) {
  if (index != 0) return hr::E_INVALIDARG;
  QMutexLocker lock(&state_->mutex);
  type = state_->inputType;
  return hr::S_OK;
}

// The sub-channels are ignored. One lock covers the store and ApplyInput, so picture and tone
// match the stored channel.
MediaResult VirtualTuner::put_Channel(long channel, long, long) {
  if (channel < kLowestChannel || channel > kHighestChannel) return hr::E_INVALIDARG;
  QMutexLocker lock(&state_->mutex);
  state_->channel = channel;
  state_->ApplyInput();
  return hr::S_OK;
}

MediaResult VirtualTuner::get_Channel(long& channel) {
  QMutexLocker lock(&state_->mutex);
  channel = state_->channel;
  return hr::S_OK;
}

MediaResult VirtualTuner::ChannelMinMax(long& minimum, long& maximum) {
  minimum = kLowestChannel;
  maximum = kHighestChannel;
  return hr::S_OK;
}

MediaResult VirtualTvAudio::put_TVAudioMode(long mode) {
  if (mode <= 0) return hr::E_INVALIDARG;
  QMutexLocker lock(&state_->mutex);
  state_->audioMode = mode;
  return hr::S_OK;
}

MediaResult VirtualTvAudio::get_TVAudioMode(long& mode) {
  QMutexLocker lock(&state_->mutex);
  mode = state_->audioMode;
  return hr::S_OK;
}

// routes_ runs parallel to outputs_: entry n is the index of the input feeding output n. Tuner,
// composite and audio line inputs give two outputs with routes 0 and 2. An output exists just when
// an input of its kind does, so the search finds one and -1 does not remain.
VirtualCrossbar::VirtualCrossbar(std::shared_ptr<TvCardState> state, std::vector<long> inputs)
    : state_(std::move(state)), inputs_(std::move(inputs)) {
  bool video = false, audio = false;
  for (long type : inputs_) (IsVideo(type) ? video : audio) = true;
  if (video) outputs_.push_back(connector::VideoDecoder);
  if (audio) outputs_.push_back(connector::AudioDecoder);
  // Each output starts on the first input of its kind.
  for (long out : outputs_) {
    long first = -1;
    for (std::size_t i = 0; i < inputs_.size() && first < 0; ++i)
      if (IsVideo(inputs_[i]) == IsVideo(out)) first = static_cast<long>(i);
    routes_.push_back(first);
  }
}

MediaResult VirtualCrossbar::get_PinCounts(long& outputs, long& inputs) {
  outputs = static_cast<long>(outputs_.size());
  inputs = static_cast<long>(inputs_.size());
  return hr::S_OK;
}

MediaResult VirtualCrossbar::get_CrossbarPinInfo(bool isInput, long index, long& related, long& physicalType) {
  const std::vector<long>& side = isInput ? inputs_ : outputs_;
  if (index < 0 || index >= static_cast<long>(side.size())) return hr::E_INVALIDARG;
  physicalType = side[static_cast<std::size_t>(index)];
  // No pairing of video and audio pins is reported.
  related = -1;
  return hr::S_OK;
}

MediaResult VirtualCrossbar::Route(long output, long input) {
  if (output < 0 || output >= static_cast<long>(outputs_.size()) || input < 0 ||
      input >= static_cast<long>(inputs_.size()))
    return hr::E_INVALIDARG;
  const long outType = outputs_[static_cast<std::size_t>(output)];
  const long inType = inputs_[static_cast<std::size_t>(input)];
  if (IsVideo(outType) != IsVideo(inType)) return hr::VFW_E_CANNOT_CONNECT;
  routes_[static_cast<std::size_t>(output)] = input;
  // An audio route is only recorded in routes_; picture and tone stay as they are.
  if (IsVideo(inType)) {
    // Counts the earlier inputs of the same type. With tuner, composite, S-Video, composite,
    // routing input 3 gives number 1.
    int number = 0;
    for (long i = 0; i < input; ++i)
      if (inputs_[static_cast<std::size_t>(i)] == inType) ++number;
    QMutexLocker lock(&state_->mutex);
    state_->videoConnector = inType;
    state_->videoConnectorNumber = number;
    state_->ApplyInput();
  }
  return hr::S_OK;
}

MediaResult VirtualCrossbar::get_IsRoutedTo(long output, long& input) {
  if (output < 0 || output >= static_cast<long>(outputs_.size())) return hr::E_INVALIDARG;
  input = routes_[static_cast<std::size_t>(output)];
  return hr::S_OK;
}

MediaResult VirtualVideoDecoder::AvailableTVFormats(long& formats) {
  formats = kAllStandards;
  return hr::S_OK;
}

// A single bit shares nothing with itself minus one: 0x10 & 0xF is 0, while 0x30 & 0x2F leaves
// 0x20 and is refused. 0x8 passes that test but is not in kAllStandards.
MediaResult VirtualVideoDecoder::put_TVFormat(long format) {
  // Exactly one standard of the list.
  if (format <= 0 || (format & (format - 1)) != 0 || (format & kAllStandards) == 0) return hr::E_INVALIDARG;
  QMutexLocker lock(&state_->mutex);
  state_->standard = format;
  return hr::S_OK;
}

MediaResult VirtualVideoDecoder::get_TVFormat(long& format) {
  QMutexLocker lock(&state_->mutex);
  format = state_->standard;
  return hr::S_OK;
}

// Stores the defaults, so that Get has a value for each listed property before the first Set.
VirtualProcAmp::VirtualProcAmp(std::shared_ptr<TvCardState> state) : state_(std::move(state)) {
  for (const ProcAmpRange& r : kRanges) state_->procAmp[r.property] = r.defaultValue;
}

MediaResult VirtualProcAmp::GetRange(ProcAmpProperty property, long& minimum, long& maximum, long& step,
                                 long& defaultValue, long& flags) {
  const ProcAmpRange* r = RangeOf(property);
  if (!r) return hr::E_INVALIDARG;
  minimum = r->minimum;
  maximum = r->maximum;
  step = r->step;
  defaultValue = r->defaultValue;
  flags = kProcAmpFlagsManual;
  return hr::S_OK;
}

MediaResult VirtualProcAmp::Get(ProcAmpProperty property, long& value, long& flags) {
  if (!RangeOf(property)) return hr::E_INVALIDARG;
  QMutexLocker lock(&state_->mutex);
  value = state_->procAmp[property];
  flags = kProcAmpFlagsManual;
  return hr::S_OK;
}

// Contrast 75 is stored as 75 and sent to the balance element as 1.5. Sharpness has no balance
// property and is just stored.
MediaResult VirtualProcAmp::Set(ProcAmpProperty property, long value, long flags) {
  const ProcAmpRange* r = RangeOf(property);
  if (!r || value < r->minimum || value > r->maximum) return hr::E_INVALIDARG;
  if (flags != kProcAmpFlagsAuto && flags != kProcAmpFlagsManual) return hr::E_INVALIDARG;
  QMutexLocker lock(&state_->mutex);
  state_->procAmp[property] = value;
  if (r->balanceProperty && state_->balance)
    g_object_set(state_->balance, r->balanceProperty, static_cast<double>(value) * r->scale, nullptr);
  return hr::S_OK;
}

}  // namespace vantora::detail
