/*
 * Reads the settings of a live capture card into optional values, writes them back, and translates
 * some into positions in the dialog's lists. Read leaves a value empty when the card lacks the
 * interface or the call fails. Restore and the index methods rely on that: an empty value is
 * skipped or gives no position. The card passed to them should be the one that was read.
 */
#include "dialogs/CaptureDeviceState.h"

#include <initializer_list>

#include "common/Countries.h"

namespace vantora {
namespace {

// procAmp_ uses the same order: position k there belongs to kProperties[k], in Read and in
// Restore. The loops' limit of 5 has to follow the length of this list.
constexpr ProcAmpProperty kProperties[] = {ProcAmpProperty::Brightness, ProcAmpProperty::Contrast,
                                           ProcAmpProperty::Saturation, ProcAmpProperty::Hue,
                                           ProcAmpProperty::Sharpness};

// Sound is routed on the second crossbar when the card has one, otherwise on the same one as the
// picture.
Crossbar* AudioCrossbar(const CaptureRecordCopy& card) {
  return card.Crossbar2 ? card.Crossbar2.get() : card.Crossbar.get();
}

std::optional<long> RoutedTo(Crossbar* crossbar, int output) {
  long input = -1;
  if (!crossbar || output < 0 || Failed(crossbar->get_IsRoutedTo(output, input)) || input < 0) return std::nullopt;
  return input;
}

// The list position whose crossbar slot holds the routed input pin.
std::optional<int> IndexOfRoute(const CaptureRecordCopy& card, std::optional<long> route,
                                std::initializer_list<int> pinSlots) {
  if (!route) return std::nullopt;
  int index = 0;
  for (int slot : pinSlots) {
    // The result is the position in `pinSlots`, not the slot number: if the slots hold pins 0, 2
    // and 1, route 2 gives position 1. With equal pins the first one wins.
    if (card.CrossbarPins[static_cast<std::size_t>(slot)] == *route) return index;
    ++index;
  }
  return std::nullopt;
}

}  // namespace

CaptureDeviceState CaptureDeviceState::Read(const CaptureRecordCopy& card) {
  CaptureDeviceState state;
  state.videoRoute_ = RoutedTo(card.Crossbar.get(), card.CrossbarPins[crossbar_slot::VideoDecoderOut]);
  state.audioRoute_ = RoutedTo(AudioCrossbar(card), card.CrossbarPins[crossbar_slot::AudioDecoderOut]);
  // Shared by the calls below, and copied only after a call succeeds, so a leftover from an
  // earlier call is not taken for a reading.
  long value = 0;
  if (card.VideoDecoder && Succeeded(card.VideoDecoder->get_TVFormat(value))) state.standard_ = value;
  if (card.Tuner) {
    if (Succeeded(card.Tuner->get_CountryCode(value))) state.country_ = value;
    if (Succeeded(card.Tuner->get_Channel(value))) state.channel_ = value;
    TunerInputType type = TunerInputType::Cable;
    if (Succeeded(card.Tuner->get_InputType(0, type))) state.inputType_ = type;
  }
  if (card.VideoProcAmp)
    for (std::size_t k = 0; k < 5; ++k) {
      long flags = 0;
      if (Succeeded(card.VideoProcAmp->Get(kProperties[k], value, flags))) state.procAmp_[k] = value;
    }
  return state;
}

// The interfaces are used without null checks because a filled value means Read found that
// interface on the card.
void CaptureDeviceState::Restore(const CaptureRecordCopy& card) const {
  if (videoRoute_) card.Crossbar->Route(card.CrossbarPins[crossbar_slot::VideoDecoderOut], *videoRoute_);
  if (audioRoute_) AudioCrossbar(card)->Route(card.CrossbarPins[crossbar_slot::AudioDecoderOut], *audioRoute_);
  if (standard_) card.VideoDecoder->put_TVFormat(*standard_);
  if (country_) card.Tuner->put_CountryCode(*country_);
  if (inputType_) card.Tuner->put_InputType(0, *inputType_);
  // The channel goes last, since the frequency a channel number stands for depends on the country
  // and the input type.
  if (channel_) card.Tuner->put_Channel(*channel_, -1, -1);
  for (std::size_t k = 0; k < 5; ++k)
    if (procAmp_[k]) card.VideoProcAmp->Set(kProperties[k], *procAmp_[k], kProcAmpFlagsManual);
}

std::optional<int> CaptureDeviceState::VideoInputIndex(const CaptureRecordCopy& card) const {
  // The order of the slots is the order of the dialog's list: tuner 0, composite 1, S-Video 2.
  return IndexOfRoute(card, videoRoute_, {crossbar_slot::VideoTunerIn, crossbar_slot::CompositeIn, crossbar_slot::SVideoIn});
}

std::optional<int> CaptureDeviceState::SoundInputIndex(const CaptureRecordCopy& card) const {
  // The three line inputs sit in consecutive slots, so the second of them gives position 2, after
  // the tuner.
  return IndexOfRoute(card, audioRoute_,
                      {crossbar_slot::AudioTunerIn, crossbar_slot::AudioLineIn1, crossbar_slot::AudioLineIn1 + 1,
                       crossbar_slot::AudioLineIn1 + 2});
}

// Nothing is returned when the device uses a standard that the list does not offer.
std::optional<int> CaptureDeviceState::VideoStandardIndex() const {
  if (!standard_) return std::nullopt;
  for (int i = 0; i < VideoStandardCount; ++i)
    if (static_cast<long>(VideoStandardValue(i)) == *standard_) return i;
  return std::nullopt;
}

}  // namespace vantora
