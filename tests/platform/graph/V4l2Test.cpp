// The V4L2 controls against a simulated device node.

#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/graph/CaptureGraphBuilder.h"
#include "platform/graph/ControlInterfaces.h"
#include "platform/graph/FilterRegistry.h"
#include "platform/graph/FrequencyTables.h"
#include "platform/graph/Graph.h"
#include "platform/graph/V4l2Controls.h"

namespace vantora::detail {
namespace {

// A TV card as its driver answers: two standards groups, three inputs, two
// sound inputs, a tuner and picture controls without sharpness.
class FakeCard : public V4l2Io {
 public:
  struct Control {
    int minimum, maximum, step, defaultValue, value;
  };
  // PAL_BG is one driver entry that covers several standard bits, so one group can answer for more
  // than one TV format.
  std::vector<v4l2_std_id> standards{V4L2_STD_PAL_BG, V4L2_STD_SECAM_L};
  v4l2_std_id standard = V4L2_STD_PAL_BG;
  // Composite and S-Video share one V4L2 input type, so the type alone cannot tell them apart; of
  // the fields filled in below, the name does.
  std::vector<std::pair<const char*, unsigned>> inputs{
      {"Television", V4L2_INPUT_TYPE_TUNER}, {"Composite1", V4L2_INPUT_TYPE_CAMERA}, {"S-Video", V4L2_INPUT_TYPE_CAMERA}};
  std::vector<const char*> audioInputs{"TV Tuner", "Line In"};
  int input = 0;
  unsigned audio = 0;
  unsigned tunerCapability = 0;
  unsigned audmode = V4L2_TUNER_MODE_STEREO;
  // Records every tuning request in the driver's own units, so a test can check both the value and
  // that exactly one request was made.
  std::vector<unsigned> frequencies;
  // Sharpness is left out on purpose: a control missing from this map is answered as unsupported.
  std::map<unsigned, Control> controls{{V4L2_CID_BRIGHTNESS, {0, 255, 1, 128, 128}},
                                       {V4L2_CID_CONTRAST, {0, 127, 1, 64, 64}},
                                       {V4L2_CID_SATURATION, {0, 127, 1, 64, 64}},
                                       {V4L2_CID_HUE, {-128, 127, 1, 0, 0}}};
  bool busy = false;
  // Goes up on Open and down on Close, so 0 after use means that each opened node was closed
  // again.
  int opened = 0;

  // Only one path exists. Failures are returned as negative errno values, here and in Ioctl,
  // instead of through errno.
  int Open(const QByteArray& path) override {
    if (path != "/dev/video7") return -ENOENT;
    ++opened;
    return 7;
  }
  void Close(int) override { --opened; }
  // Answers from the public fields, which a test may change at any time, and stores what is set
  // back into them. That way a test can check a control class from both sides: by its result and
  // by the state the card ends up in.
  int Ioctl(int, unsigned long request, void* arg) override {
    switch (request) {
      case VIDIOC_ENUMSTD: {
        auto* s = static_cast<v4l2_standard*>(arg);
        // An index past the end gives EINVAL, which is how V4L2 ends an enumeration. With two
        // standards, index 0 and 1 succeed and index 2 stops the caller.
        if (s->index >= standards.size()) return -EINVAL;
        s->id = standards[s->index];
        return 0;
      }
      case VIDIOC_G_STD: *static_cast<v4l2_std_id*>(arg) = standard; return 0;
      case VIDIOC_S_STD:
        // Refused before the assignment, so a busy card keeps its old standard.
        if (busy) return -EBUSY;
        standard = *static_cast<v4l2_std_id*>(arg);
        return 0;
      case VIDIOC_ENUMINPUT: {
        auto* in = static_cast<v4l2_input*>(arg);
        if (in->index >= inputs.size()) return -EINVAL;
        // Bounded by the size of the name field, so a long name is cut and still ends in a zero.
        std::snprintf(reinterpret_cast<char*>(in->name), sizeof in->name, "%s", inputs[in->index].first);
        in->type = inputs[in->index].second;
        return 0;
      }
      case VIDIOC_S_INPUT: input = *static_cast<int*>(arg); return 0;
      case VIDIOC_G_INPUT: *static_cast<int*>(arg) = input; return 0;
      case VIDIOC_ENUMAUDIO: {
        auto* a = static_cast<v4l2_audio*>(arg);
        // With the list emptied, index 0 already fails, and the card looks like one without sound
        // inputs.
        if (a->index >= audioInputs.size()) return -EINVAL;
        std::snprintf(reinterpret_cast<char*>(a->name), sizeof a->name, "%s", audioInputs[a->index]);
        return 0;
      }
      case VIDIOC_S_AUDIO: audio = static_cast<v4l2_audio*>(arg)->index; return 0;
      case VIDIOC_G_AUDIO: static_cast<v4l2_audio*>(arg)->index = audio; return 0;
      case VIDIOC_G_TUNER: {
        auto* t = static_cast<v4l2_tuner*>(arg);
        t->capability = tunerCapability;
        t->rangelow = tunerCapability & V4L2_TUNER_CAP_LOW ? 44000000u / 62 : 44 * 16;
        t->rangehigh = tunerCapability & V4L2_TUNER_CAP_LOW ? 958000000u / 62 : 958 * 16;
        t->audmode = audmode;
        return 0;
      }
      case VIDIOC_S_TUNER: audmode = static_cast<v4l2_tuner*>(arg)->audmode; return 0;
      case VIDIOC_S_FREQUENCY: frequencies.push_back(static_cast<v4l2_frequency*>(arg)->frequency); return 0;
      case VIDIOC_QUERYCTRL: {
        auto* q = static_cast<v4l2_queryctrl*>(arg);
        auto c = controls.find(q->id);
        // EINVAL on an unknown id is how a caller finds out that the card lacks the control.
        if (c == controls.end()) return -EINVAL;
        q->minimum = c->second.minimum;
        q->maximum = c->second.maximum;
        q->step = c->second.step;
        q->default_value = c->second.defaultValue;
        return 0;
      }
      case VIDIOC_G_CTRL: {
        auto* control = static_cast<v4l2_control*>(arg);
        auto c = controls.find(control->id);
        if (c == controls.end()) return -EINVAL;
        control->value = c->second.value;
        return 0;
      }
      case VIDIOC_S_CTRL: {
        auto* control = static_cast<v4l2_control*>(arg);
        auto c = controls.find(control->id);
        if (c == controls.end()) return -EINVAL;
        // Both limits are themselves allowed: brightness takes 0 and 255 but not 256. A refused
        // value leaves the stored one as it was.
        if (control->value < c->second.minimum || control->value > c->second.maximum) return -ERANGE;
        c->second.value = control->value;
        return 0;
      }
      // ENOTTY is the usual answer of a driver to a request it does not implement.
      default: return -ENOTTY;
    }
  }
};

class V4l2Test : public ::testing::Test {
 protected:
  // Must stand before device_, whose initializer uses it. The test keeps its own reference so that
  // it can alter the card and still read it after the device is gone.
  std::shared_ptr<FakeCard> card_ = std::make_shared<FakeCard>();
  std::shared_ptr<V4l2Device> device_ = V4l2Device::Open(card_, "/dev/video7");
};

TEST_F(V4l2Test, StandardsMapBothWays) {
  V4l2VideoDecoder decoder(device_);
  long formats = 0;
  ASSERT_EQ(decoder.AvailableTVFormats(formats), hr::S_OK);
  // Two driver entries turn into three format bits, since PAL_BG yields both 0x10 and 0x40.
  EXPECT_EQ(formats, 0x10 | 0x40 | 0x40000) << "PAL B, PAL G, SECAM L";
  long format = 0;
  ASSERT_EQ(decoder.get_TVFormat(format), hr::S_OK);
  // The current standard is still PAL_BG, yet the answer is a single format, 0x10, and not the sum
  // of both bits.
  EXPECT_EQ(format, 0x10);
  EXPECT_EQ(decoder.put_TVFormat(0x40000), hr::S_OK);
  EXPECT_EQ(card_->standard, V4L2_STD_SECAM_L);
  EXPECT_EQ(decoder.put_TVFormat(0x1), hr::E_INVALIDARG) << "NTSC M is not offered";
  card_->busy = true;
  // 0x10 is an offered format, so it is the driver's EBUSY that shows up here as a wrong state.
  EXPECT_EQ(decoder.put_TVFormat(0x10), hr::VFW_E_WRONG_STATE);
}

TEST_F(V4l2Test, InputsAndSoundInputsFormACrossbar) {
  V4l2Crossbar crossbar(device_);
  long outputs = 0, inputs = 0;
  ASSERT_EQ(crossbar.get_PinCounts(outputs, inputs), hr::S_OK);
  // Output 0 carries the picture and output 1 the sound. The inputs are numbered in one row, the
  // three video inputs as 0 to 2 and the two sound inputs as 3 and 4.
  ASSERT_EQ(outputs, 2);
  ASSERT_EQ(inputs, 5);
  const long expected[] = {connector::VideoTuner, connector::VideoComposite, connector::VideoSVideo,
                           connector::AudioTuner, connector::AudioLine};
  for (long i = 0; i < inputs; ++i) {
    long related = 0, type = 0;
    ASSERT_EQ(crossbar.get_CrossbarPinInfo(true, i, related, type), hr::S_OK);
    EXPECT_EQ(type, expected[i]) << i;
  }
  EXPECT_EQ(crossbar.Route(0, 2), hr::S_OK);
  EXPECT_EQ(card_->input, 2);
  // Crossbar input 4 is the card's sound input 1, because the three video inputs come first: 4 - 3
  // = 1.
  EXPECT_EQ(crossbar.Route(1, 4), hr::S_OK);
  EXPECT_EQ(card_->audio, 1u);
  // Input 4 exists but carries sound, so it cannot go to the video output; an index outside the
  // row, as in the next call, is a different error.
  EXPECT_EQ(crossbar.Route(0, 4), hr::VFW_E_CANNOT_CONNECT);
  EXPECT_EQ(crossbar.Route(0, -1), hr::E_INVALIDARG);
  long routed = 0;
  ASSERT_EQ(crossbar.get_IsRoutedTo(0, routed), hr::S_OK);
  // The refused routes have not disturbed the earlier one.
  EXPECT_EQ(routed, 2);
}

// A card without V4L2 sound inputs switches them in its mixer.
class MixerRecorder : public SoundInputSwitch {
 public:
  bool Select(const SoundInputRoute& route, const std::vector<SoundInputRoute>& all) override {
    // Noted as control name and index run together, so control Line with index 2 becomes Line2.
    selected.push_back(route.control + QString::number(route.index));
    // True only when the complete list of three routes is handed over along with the chosen one.
    return all.size() == 3;
  }
  std::vector<QString> selected;
};

TEST_F(V4l2Test, MixerSoundInputsJoinTheCrossbarWhenTheDriverHasNone) {
  // Cleared before the crossbar is built, so that it finds no driver inputs and falls back on the
  // given mixer routes.
  card_->audioInputs.clear();
  auto mixer = std::make_shared<MixerRecorder>();
  V4l2Crossbar crossbar(device_, {{{true, "Video", 0, {}}, {false, "Line", 1, {}}, {false, "Line", 2, {}}}, mixer});
  long outputs = 0, inputs = 0;
  ASSERT_EQ(crossbar.get_PinCounts(outputs, inputs), hr::S_OK);
  ASSERT_EQ(outputs, 2);
  ASSERT_EQ(inputs, 6);
  // The route marked true is reported as the tuner's sound and the other two as line inputs.
  const long expected[] = {connector::AudioTuner, connector::AudioLine, connector::AudioLine};
  for (long i = 3; i < inputs; ++i) {
    long related = 0, type = 0;
    ASSERT_EQ(crossbar.get_CrossbarPinInfo(true, i, related, type), hr::S_OK);
    EXPECT_EQ(type, expected[i - 3]) << i;
  }
  EXPECT_EQ(crossbar.Route(1, 5), hr::S_OK);
  EXPECT_EQ(crossbar.Route(1, 3), hr::S_OK);
  // Input 5 is the third route, 5 - 3 = 2, hence Line2; input 3 is the first, hence Video0.
  EXPECT_EQ(mixer->selected, (std::vector<QString>{"Line2", "Video0"}));
  EXPECT_EQ(crossbar.Route(0, 5), hr::VFW_E_CANNOT_CONNECT);
}

TEST_F(V4l2Test, ChannelsTuneByTheCountrysTables) {
  struct Case {
    long country;
    TunerInputType input;
    long channel;
    double mhz;  // 0: the channel does not exist
  };
  // Channel numbers mean nothing without country and input type: 471.25 MHz is channel 14 for
  // country 1 and channel 21 for country 49. Nor do frequencies rise with the number, as cable
  // channel 95 lies below channel 2's neighbours in no fixed order: 1 is at 73.25 MHz and 2 at
  // 55.25.
  const Case cases[] = {
      {1, TunerInputType::Cable, 2, 55.25},     {1, TunerInputType::Cable, 1, 73.25},
      {1, TunerInputType::Cable, 95, 91.25},    {1, TunerInputType::Antenna, 14, 471.25},
      {1, TunerInputType::Antenna, 1, 0},       {49, TunerInputType::Antenna, 21, 471.25},
      {49, TunerInputType::Antenna, 5, 175.25}, {7, TunerInputType::Antenna, 6, 175.25},
      {81, TunerInputType::Antenna, 13, 471.25}, {1, TunerInputType::Cable, 159, 0},
  };
  for (const Case& c : cases) {
    V4l2Tuner tuner(device_);
    ASSERT_EQ(tuner.put_CountryCode(c.country), hr::S_OK);
    ASSERT_EQ(tuner.put_InputType(0, c.input), hr::S_OK);
    // Emptied after the setup calls, so that only what put_Channel sends is counted.
    card_->frequencies.clear();
    const MediaResult result = tuner.put_Channel(c.channel, -1, -1);
    if (c.mhz == 0) {
      EXPECT_EQ(result, hr::E_INVALIDARG) << c.country << " " << c.channel;
      // A channel that does not exist must be refused before anything reaches the card.
      EXPECT_TRUE(card_->frequencies.empty());
      continue;
    }
    ASSERT_EQ(result, hr::S_OK) << c.country << " " << c.channel;
    ASSERT_EQ(card_->frequencies.size(), 1u);
    // Without the low capability V4L2 counts in steps of 62.5 kHz, 16 to the MHz: 55.25 MHz
    // becomes 884. The 0.5 rounds to the nearest step.
    EXPECT_EQ(card_->frequencies[0], static_cast<unsigned>(c.mhz * 16 + 0.5)) << c.country << " " << c.channel;
  }
  V4l2Tuner tuner(device_);
  long minimum = 0, maximum = 0;
  // Asked of a fresh tuner, so this is the range of its default settings. It agrees with the table
  // above, where cable channel 159 of country 1 does not exist.
  ASSERT_EQ(tuner.ChannelMinMax(minimum, maximum), hr::S_OK);
  EXPECT_EQ(minimum, 1);
  EXPECT_EQ(maximum, 158);
  EXPECT_EQ(tuner.put_CountryCode(9999), hr::E_INVALIDARG);

  // Changed while the tuner is already in use, so the unit has to be taken from the card's present
  // answer and not from one kept since construction.
  card_->tunerCapability = V4L2_TUNER_CAP_LOW;
  card_->frequencies.clear();
  ASSERT_EQ(tuner.put_Channel(2, -1, -1), hr::S_OK);
  // With the low capability the step is 62.5 Hz, so Hz is multiplied by 2 and divided by 125:
  // 55250000 becomes 884000. The refused country code before has not changed the table in use.
  EXPECT_EQ(card_->frequencies[0], 55250000u * 2 / 125);
}

TEST_F(V4l2Test, PictureControlsKeepTheDeviceRanges) {
  V4l2ProcAmp procAmp(device_);
  EXPECT_TRUE(procAmp.Useful());
  long minimum = 0, maximum = 0, step = 0, defaultValue = 0, flags = 0;
  ASSERT_EQ(procAmp.GetRange(ProcAmpProperty::Hue, minimum, maximum, step, defaultValue, flags), hr::S_OK);
  EXPECT_EQ(minimum, -128);
  EXPECT_EQ(maximum, 127);
  // The card has no such control, and its EINVAL arrives as an invalid argument.
  EXPECT_EQ(procAmp.GetRange(ProcAmpProperty::Sharpness, minimum, maximum, step, defaultValue, flags),
            hr::E_INVALIDARG);
  EXPECT_EQ(procAmp.Set(ProcAmpProperty::Brightness, 200, kProcAmpFlagsManual), hr::S_OK);
  long value = 0;
  ASSERT_EQ(procAmp.Get(ProcAmpProperty::Brightness, value, flags), hr::S_OK);
  EXPECT_EQ(value, 200);
  // 300 lies above the card's maximum of 255; it is refused, not clamped.
  EXPECT_EQ(procAmp.Set(ProcAmpProperty::Brightness, 300, kProcAmpFlagsManual), hr::E_INVALIDARG);
}

TEST_F(V4l2Test, SoundModesFollowTheTuner) {
  V4l2TvAudio audio(device_);
  long mode = 0;
  ASSERT_EQ(audio.get_TVAudioMode(mode), hr::S_OK);
  // The card starts in stereo, which reads as 0x2; 0x20 selects the second language, and 0x8 has
  // no counterpart and is refused.
  EXPECT_EQ(mode, 0x2);
  ASSERT_EQ(audio.put_TVAudioMode(0x20), hr::S_OK);
  EXPECT_EQ(card_->audmode, static_cast<unsigned>(V4L2_TUNER_MODE_LANG2));
  EXPECT_EQ(audio.put_TVAudioMode(0x8), hr::E_INVALIDARG);
}

TEST_F(V4l2Test, AttachedControlsAreFoundUpstreamOfTheCaptureFilter) {
  Graph graph;
  CaptureGraphBuilder builder(graph);
  FilterPtr capture = CreateFilterByClsid(clsid::InfTee);
  ASSERT_EQ(graph.AddFilter(capture, QStringLiteral("TV Capture Filter")), hr::S_OK);
  // The capture filter here is a plain tee, so every control found below must come from this call.
  AttachV4l2Controls(capture, device_);
  EXPECT_TRUE(capture->Query<AnalogVideoDecoder>());
  EXPECT_TRUE(capture->Query<VideoProcAmp>());
  std::shared_ptr<TvTuner> tuner;
  std::shared_ptr<Crossbar> crossbar;
  std::shared_ptr<TvAudio> tvAudio;
  // Tuner, crossbar and sound control are reached by searching upstream, while the decoder and
  // picture controls answer on the filter itself.
  EXPECT_EQ(builder.FindInterface(SearchDirection::UpstreamOnly, capture, tuner), hr::S_OK);
  EXPECT_EQ(builder.FindInterface(SearchDirection::UpstreamOnly, capture, crossbar), hr::S_OK);
  EXPECT_EQ(builder.FindInterface(SearchDirection::UpstreamOnly, capture, tvAudio), hr::S_OK);
  graph.ClearGraph();
  capture.reset();
  tuner.reset();
  crossbar.reset();
  tvAudio.reset();
  // The fixture's own reference has to go as well, or the node would stay open whatever the graph
  // and the controls have released.
  device_.reset();
  EXPECT_EQ(card_->opened, 0) << "the node is closed with its last control";
}

TEST(FrequencyTableTest, UnknownTablesAndChannelsHaveNoFrequency) {
  // 0 stands for no frequency, both for an unknown table and for a channel outside a known one; in
  // table 2, channel 69 has one and 70 does not.
  EXPECT_EQ(ChannelFrequencyHz(99, 5), 0);
  EXPECT_EQ(ChannelFrequencyHz(2, 1), 0);
  EXPECT_EQ(ChannelFrequencyHz(2, 70), 0);
  EXPECT_EQ(ChannelFrequencyHz(2, 69), 801250000);
}

}  // namespace
}  // namespace vantora::detail
