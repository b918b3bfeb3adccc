/*
 * Finds the tuner, TV audio and crossbar interfaces upstream of the capture filter, notes which
 * crossbar pin carries which signal, and routes picture and sound to the decoder outputs.
 * Discovery and routing share CrossbarPins in the card record: the pin readers fill its slots and
 * the routing steps read them back, so reading has to come first. SetChannel works on the Tuner
 * that SetupTunerAndCrossbar stored, while SetVideoStandard needs only the capture filter. Missing
 * interfaces and standard exceptions are handled here rather than reported to the caller, so a
 * card without a crossbar still keeps its tuner and TV audio.
 */
#include "capture/TunerCrossbar.h"

#include <exception>

#include "capture/CaptureCommon.h"
#include "platform/graph/GraphUtils.h"
#include "capture/TVCard_Analog.h"
#include "common/Countries.h"
#include "common/Log.h"

namespace vantora {
namespace {

namespace slot = crossbar_slot;

// Returns a reference, so assigning to the result writes into the card. The index is not
// range-checked; pass crossbar_slot values, 0 to 10.
int& Slot(TTVCard_Analog& card, int index) { return card.CrossbarPins[static_cast<std::size_t>(index)]; }

// Step 10: the audio pins of the crossbar that carries the sound.
void ReadAudioPins(TTVCard_Analog& card, vantora::Crossbar& crossbar, const FilterPtr& filter, bool second) {
  // The tag only changes the log text; the slots written are the same for either crossbar, so the
  // caller must route on the crossbar that was read here.
  const QString tag = second ? QStringLiteral("Crossbar2") : QStringLiteral("Crossbar");
  long outputs = 0, inputs = 0;
  if (Failed(crossbar.get_PinCounts(outputs, inputs))) return;
  WriteLog(QStringLiteral("Inf - ") + tag + QStringLiteral(" : ") + (filter ? filter->Name() : QString()));
  int line = slot::AudioLineIn1;
  bool tunerFound = false;
  for (long i = 0; i < inputs; ++i) {
    long related = 0, type = 0;
    const MediaResult r = crossbar.get_CrossbarPinInfo(true, i, related, type);
    if (Failed(r)) {
      WriteLog(QStringLiteral("Err - ") + tag + QStringLiteral(" input error : ") + ErrorText(r));
      // One unreadable pin is skipped and the scan goes on; its slot keeps the value it had, -1 in
      // a fresh record.
      continue;
    }
    if (type == connector::AudioTuner && !tunerFound) {
      tunerFound = true;
      Slot(card, slot::AudioTunerIn) = static_cast<int>(i);
      WriteLog(QStringLiteral("Inf - ") + tag + QStringLiteral(" : Audio Tuner In : Pin : ") + QString::number(i));
    } else if (type == connector::AudioLine && line <= slot::AudioLineIn1 + 2) {
      Slot(card, line) = static_cast<int>(i);
      WriteLog(QStringLiteral("Inf - ") + tag + QStringLiteral(" : Audio Line In ") + QString::number(line) +
               QStringLiteral(" : Pin : ") + QString::number(i));
      ++line;
    }
  }
  bool decoderFound = false;
  for (long i = 0; i < outputs; ++i) {
    long related = 0, type = 0;
    const MediaResult r = crossbar.get_CrossbarPinInfo(false, i, related, type);
    if (Failed(r)) {
      WriteLog(QStringLiteral("Err - ") + tag + QStringLiteral(" input error : ") + ErrorText(r));
      continue;
    }
    if (type == connector::AudioDecoder && !decoderFound) {
      decoderFound = true;
      Slot(card, slot::AudioDecoderOut) = static_cast<int>(i);
      WriteLog(QStringLiteral("Inf - ") + tag + QStringLiteral(" : Audio Decoder Out : Pin : ") + QString::number(i));
    }
  }
}

// Step 11: the video pins of the first crossbar.
void ReadVideoPins(CaptureHost& host, TTVCard_Analog& card) {
  // Both settings count connectors of their own type from 0, not crossbar pins. With composite
  // inputs on pins 2 and 4, a setting of 1 stores pin 4 in CompositeIn; a setting of 2 matches
  // neither and leaves the slot alone.
  const int wantedComposite = host.DeviceSettings().crossbarComposite;
  const int wantedSVideo = host.DeviceSettings().crossbarSvideo;
  int composites = 0, sVideos = 0;
  long outputs = 0, inputs = 0;
  if (Failed(card.Crossbar->get_PinCounts(outputs, inputs))) return;
  WriteLog(QStringLiteral("Inf - Crossbar : ") + (card.CrossbarFilter ? card.CrossbarFilter->Name() : QString()));
  for (long i = 0; i < inputs; ++i) {
    long related = 0, type = 0;
    const MediaResult r = card.Crossbar->get_CrossbarPinInfo(true, i, related, type);
    if (Failed(r)) {
      WriteLog(QStringLiteral("Err - Crossbar input error : ") + ErrorText(r));
      continue;
    }
    const QString pin = QString::number(i);
    if (type == connector::VideoTuner) {
      // The first tuner input wins; the -1 test keeps a later one from replacing it.
      if (Slot(card, slot::VideoTunerIn) == -1) Slot(card, slot::VideoTunerIn) = static_cast<int>(i);
      WriteLog(QStringLiteral("Inf - Using Crossbar Pin Video Tuner In : ") + pin);
    } else if (type == connector::VideoSVideo) {
      if (sVideos == wantedSVideo) {
        Slot(card, slot::SVideoIn) = static_cast<int>(i);
        WriteLog(QStringLiteral("Inf - Using Crossbar Pin S-Video In : ") + pin);
      } else {
        WriteLog(QStringLiteral("Inf - Crossbar Pin Video S-Video In : ") + pin);
      }
      // Counted whether or not this input was chosen, since the count is the ordinal compared with
      // the setting.
      ++sVideos;
    } else if (type == connector::VideoComposite) {
      if (composites == wantedComposite) {
        Slot(card, slot::CompositeIn) = static_cast<int>(i);
        WriteLog(QStringLiteral("Inf - Using Crossbar Pin Video Composite In : ") + pin);
      } else {
        WriteLog(QStringLiteral("Inf - Crossbar Pin Video Composite In : ") + pin);
      }
      ++composites;
    }
  }
  for (long i = 0; i < outputs; ++i) {
    long related = 0, type = 0;
    const MediaResult r = card.Crossbar->get_CrossbarPinInfo(false, i, related, type);
    if (Failed(r)) {
      WriteLog(QStringLiteral("Err - Crossbar input error : ") + ErrorText(r));
      continue;
    }
    if (type == connector::VideoDecoder) {
      // There is no first-match test here, so with several video decoder outputs the last one is
      // kept, unlike the audio decoder output.
      Slot(card, slot::VideoDecoderOut) = static_cast<int>(i);
      WriteLog(QStringLiteral("Inf - Crossbar Pin Video Decoder Out : ") + QString::number(i));
    }
  }
  // The tuner is the initial video selection, and it is what videoInput 0 routes later. It stays
  // -1 if no tuner input was found.
  Slot(card, slot::SelectedVideoIn) = Slot(card, slot::VideoTunerIn);
}

}  // namespace

void SetVideoStandard(CaptureHost& host, TTVCard_Analog& card) {
  const CaptureDeviceSettings& settings = host.DeviceSettings();
  try {
    // Dropped first so that a missing capture filter leaves no decoder from an earlier call
    // behind.
    card.VideoDecoder.reset();
    if (card.CaptureFilter) card.VideoDecoder = card.CaptureFilter->Query<AnalogVideoDecoder>();
    // The index is a position in the standards table, not the standard's bit value. Country code
    // 49 has PAL B, which is index 3; a code without a row gives 0, NTSC M.
    int index = CountryToStandardIndex(settings.country.Code());
    // Forcing overrides the country with one of two entries: 0 is NTSC M and 3 is PAL B.
    if (settings.forceTVStandard) index = settings.mpegTVStandard != 0 ? 0 : 3;
    WriteLog(QStringLiteral("Inf - Setting Video Standard : ") + QString::number(index));
    if (card.VideoDecoder && index < VideoStandardCount)
      card.VideoDecoder->put_TVFormat(static_cast<long>(VideoStandardValue(index)));
    WriteLog(QStringLiteral("Inf - Done."));
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - Error Setting Video Standard."));
  }
}

// Needs GraphBuilder, CaptureFilter and FamilyAti550 set beforehand, because the searches start at
// the capture filter and step 3 tests the family flag. Most steps have their own try block, so an
// exception in one does not stop those after it.
void SetupTunerAndCrossbar(CaptureHost& host, TTVCard_Analog& card) {
  const CaptureDeviceSettings& settings = host.DeviceSettings();
  CaptureGraphBuilder* builder = card.GraphBuilder.get();
  // Step 1: tuner.
  bool haveTuner = false;
  try {
    // Preset to a failure so that a null builder takes the same path as a search that found
    // nothing.
    MediaResult r = hr::E_POINTER;
    if (builder) r = builder->FindInterface(SearchDirection::UpstreamOnly, card.CaptureFilter, card.Tuner);
    if (Failed(r) || !card.Tuner) {
      // A search can succeed and still hand back no interface; E_NOINTERFACE is then logged in
      // place of a success code.
      WriteLog(QStringLiteral("Err - Could not find IID_IAMTVTUNER Interface: ") + ErrorText(Failed(r) ? r : hr::E_NOINTERFACE));
      card.Tuner.reset();
    } else {
      card.TunerFilter = card.Tuner->OwnerFilter();
      haveTuner = true;
    }
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - TVTuner Interface."));
  }
  if (haveTuner) {
    // Step 2.
    try {
      // Without a stored country the tuner keeps its current code, and TunerCountryCode is left as
      // it was.
      if (settings.country.Stored()) {
        card.TunerCountryCode = settings.country.stored;
        card.Tuner->put_CountryCode(settings.country.stored);
      }
    } catch (const std::exception&) {
      WriteLog(QStringLiteral("Err - TVTuner Interface."));
    }
    // Step 3.
    try {
      if (settings.reInitSound && !card.FamilyAti550) {
        long current = 0;
        // The code read back from the tuner is the fallback; a nonzero msiDriverCountry replaces
        // it. Writing the country and then a channel makes the tuner retune, and that channel
        // stays set until another put_Channel, such as the one in SetChannel.
        card.Tuner->get_CountryCode(current);
        card.TunerCountryCode = static_cast<int>(current);
        const int msi = settings.country.msiDriverCountry;
        if (msi != 0) card.TunerCountryCode = msi;
        card.Tuner->put_CountryCode(card.TunerCountryCode);
        card.Tuner->put_Channel(5, -1, -1);
        WriteLog(QStringLiteral("Inf - Sound reinitialized, Country code : ") + QString::number(card.TunerCountryCode));
      }
    } catch (const std::exception&) {
    }
    // Step 4.
    try {
      // Changes only the code held in the record; unlike step 3, nothing is written to the tuner.
      // It runs last, so its choice is the one that remains.
      if (settings.msiDriverBug) {
        const int msi = settings.country.msiDriverCountry;
        if (msi != 0) {
          card.TunerCountryCode = msi;
        } else {
          long current = 0;
          card.Tuner->get_CountryCode(current);
          card.TunerCountryCode = static_cast<int>(current);
        }
        WriteLog(QStringLiteral("Inf - MSI TV Card support enabled, Country code : ") +
                 QString::number(card.TunerCountryCode));
      }
    } catch (const std::exception&) {
    }
  }
  // Step 5.
  try {
    // Diagnostic only, so an exception from it is dropped and the setup continues.
    LogGraphFilters(card.Graph.get());
  } catch (const std::exception&) {
  }
  // Step 6: TV audio.
  WriteLog(QStringLiteral("Inf - TVAudio search."));
  try {
    MediaResult r = hr::E_POINTER;
    if (builder) r = builder->FindInterface(SearchDirection::UpstreamOnly, card.CaptureFilter, card.TVAudio);
    if (Failed(r) || !card.TVAudio) {
      WriteLog(QStringLiteral("Err - Could not find IID_IAMTVAUDIO Interface: ") + ErrorText(Failed(r) ? r : hr::E_NOINTERFACE));
      card.TVAudio.reset();
    } else {
      card.TVAudioFilter = card.TVAudio->OwnerFilter();
    }
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - TVAudio Interface."));
  }
  // Step 7: crossbar.
  WriteLog(QStringLiteral("Inf - Crossbar search."));
  try {
    MediaResult r = hr::E_POINTER;
    if (builder) r = builder->FindInterface(SearchDirection::UpstreamOnly, card.CaptureFilter, card.Crossbar);
    if (Failed(r) || !card.Crossbar) {
      WriteLog(QStringLiteral("Err - Could not find IID_IAMCrossbar Interface: ") + ErrorText(Failed(r) ? r : hr::E_NOINTERFACE));
      card.Crossbar.reset();
      card.CrossbarFilter.reset();
    } else {
      card.CrossbarFilter = card.Crossbar->OwnerFilter();
    }
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - Crossbar Interface."));
  }
  WriteLog(QStringLiteral("Inf - Done."));
  // Step 8.
  if (!card.Crossbar) return;
  // Step 9: a second crossbar upstream of the first.
  try {
    // The builder needs no null test here: with a null builder step 7 clears Crossbar, and step 8
    // has already returned. The search starts at the first crossbar's filter, not at the capture
    // filter, to find one further upstream.
    const MediaResult r = builder->FindInterface(SearchDirection::UpstreamOnly, card.CrossbarFilter, card.Crossbar2);
    if (Failed(r) || !card.Crossbar2) {
      WriteLog(QStringLiteral("Err - Could not find IID_IAMCrossbar2 - required for some combo cards"));
      card.Crossbar2.reset();
      card.Crossbar2Filter.reset();
    } else {
      card.Crossbar2Filter = card.Crossbar2->OwnerFilter();
    }
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - Crossbar2 Interface."));
  }
  // Steps 10 to 13 share one try block because each uses pins found before it; an exception while
  // reading skips the routing too.
  try {
    // Step 10.
    if (card.Crossbar2) ReadAudioPins(card, *card.Crossbar2, card.Crossbar2Filter, true);
    else ReadAudioPins(card, *card.Crossbar, card.CrossbarFilter, false);
    // Step 11.
    ReadVideoPins(host, card);
    // Step 12: video route on the first crossbar.
    const int out = Slot(card, slot::VideoDecoderOut);
    // Video is routed on the first crossbar even when a second exists, since ReadVideoPins took
    // its pin numbers from the first. A videoInput outside 0 to 2 leaves the route unchanged.
    switch (settings.videoInput) {
      case 0: card.Crossbar->Route(out, Slot(card, slot::SelectedVideoIn)); break;
      case 1: card.Crossbar->Route(out, Slot(card, slot::CompositeIn)); break;
      case 2: card.Crossbar->Route(out, Slot(card, slot::SVideoIn)); break;
      default: break;
    }
    // Step 13: audio route on the crossbar that carries the sound.
    const int sound = settings.channelSoundInput;
    // Sound 0 selects the tuner and 1 to 3 the line inputs: 2 gives slot 3 + 2 - 1 = 4, the second
    // line input. Other values keep the previous selection.
    if (sound == 0) Slot(card, slot::SelectedAudioIn) = Slot(card, slot::AudioTunerIn);
    else if (sound >= 1 && sound <= 3) Slot(card, slot::SelectedAudioIn) = Slot(card, slot::AudioLineIn1 + sound - 1);
    // Must be the same choice as in step 10, because pin numbers mean something only on the
    // crossbar they were read from.
    vantora::Crossbar& audioCrossbar = card.Crossbar2 ? *card.Crossbar2 : *card.Crossbar;
    audioCrossbar.Route(Slot(card, slot::AudioDecoderOut), Slot(card, slot::SelectedAudioIn));
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - Crossbar Interface."));
  }
}

void SetChannel(CaptureHost& host, TTVCard_Analog& card) {
  const CaptureDeviceSettings& settings = host.DeviceSettings();
  try {
    const int channel = settings.channelNo;
    const int country = settings.country.Code();
    const int input = settings.tvInput;
    // Leaves before touching the tuner, so without a positive channel the country and input type
    // also stay as they are.
    if (!card.Tuner || channel <= 0) return;
    // Country and input type go first because they decide which frequency a channel number stands
    // for. An input other than 0 or 1 keeps the tuner's current type.
    card.Tuner->put_CountryCode(country);
    if (input == 0) card.Tuner->put_InputType(0, TunerInputType::Cable);
    else if (input == 1) card.Tuner->put_InputType(0, TunerInputType::Antenna);
    card.Tuner->put_Channel(channel, -1, -1);
  } catch (const std::exception&) {
    WriteLog(QStringLiteral("Err - ChannelSet Failed."));
  }
}

}  // namespace vantora
