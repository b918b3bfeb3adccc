// The virtual TV cards: analog, with hardware MPEG encoder, and with "656"
// outputs for a separate encoder; and that encoder.

#include <QTime>

#include "platform/graph/LiveSource.h"
#include "platform/graph/MpegEncoding.h"
#include "platform/graph/PictureFormat.h"
#include "platform/graph/TvCardControls.h"
#include "platform/virtual/VirtualDevices.h"

namespace vantora::detail {
namespace {

const MediaType kStereo{MajorType::Audio, MediaSubtype::RawAudio, 0, 0, 0, 2, 48000};
const MediaType kProgramStream{MajorType::Stream, MediaSubtype::Mpeg2Program};

// A filter that only carries controls (tuner, crossbar, TV audio): drivers
// expose them as filters of their own upstream of the capture filter.
class ControlFilter : public BinFilter {
 public:
  explicit ControlFilter(QString name) : BinFilter(std::move(name)) {}
};

// The returned filter has no pins, only the one control. Callers hang it on another filter with
// AddCompanion to place it upstream.
FilterPtr MakeControlFilter(const QString& name, std::shared_ptr<FilterInterface> control) {
  FilterPtr filter = MakeFilter<ControlFilter>(name);
  filter->AddInterface(std::move(control));
  return filter;
}

// The queue's source pad comes with a reference of its own, which PadRef releases on return;
// `sink` stays the caller's. A missing source pad and a refused link both give false.
bool LinkQueue(GstElement* queue, GstPad* sink) {
  const gst::PadRef src = gst::PadRef::Adopt(gst_element_get_static_pad(queue, "src"));
  return src && GST_PAD_LINK_SUCCESSFUL(gst_pad_link(src.get(), sink));
}

enum class CardKind { Analog, MpegEncoder, Outputs656 };

// One class serves all three cards: `kind_` selects the picture size, the pins and the crossbar
// layout. The picture text, the tone and the controls meet in one TvCardState, so an input chosen
// through a control can show in picture and sound.
class TvCard : public LiveSource {
 public:
  TvCard(QString name, CardKind kind) : LiveSource(std::move(name)), kind_(kind) {}

 protected:
  void Build() override {
    const bool small = kind_ != CardKind::Analog;
    const int width = small ? kEncodedWidth : 720;
    const int height = small ? kEncodedHeight : 576;
    // The callback captures copies of the title and of the shared pointer instead of `this`. The
    // state therefore lives at least as long as the picture source holds the callback.
    const QString title = Name();
    std::shared_ptr<TvCardState> state = state_;
    const PictureSource picture = AddPictureSource(width, height, [title, state] {
      return QStringList{title, state->InputText(), QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))};
    });
    // The tone element goes straight into the shared state, followed by the picture source and the
    // balance element. All three must be there before ApplyInput runs, and the controls that share
    // the state are added only at the end of Build.
    GstElement* sound = AddToneSource(300.0, &state_->tone);
    state_->picture = picture.source;
    state_->balance = picture.balance;
    {
      // ApplyInput is called with the state's mutex held, and the inner block releases it before
      // the pins are built.
      QMutexLocker lock(&state_->mutex);
      state_->ApplyInput();
    }
    // A single format object is shared by the pins that expose it. On the analog card, Capture and
    // Preview therefore answer with the same format, and a change through one is a change for
    // both.
    auto format = std::make_shared<PictureFormat>(picture.caps, width, height, VirtualPictureRules());
    const MediaType video{MajorType::Video, MediaSubtype::RawVideo, width, height, 400000};
    // Turns a tee into the callback that AddBranchPin expects. Each pin taps the tee on its own
    // branch, which lets Capture and Preview draw from one picture source.
    auto tap = [](GstElement* tee) { return [tee](PinBranch& b) { return StaticPad(b.Tap(tee), "src"); }; };
    switch (kind_) {
      case CardKind::Analog:
        AddBranchPin(QStringLiteral("Capture"), PinDirection::Output, pin_category::Capture, video, tap(picture.tee))
            ->AddInterface(format);
        AddBranchPin(QStringLiteral("Preview"), PinDirection::Output, pin_category::Preview, video, tap(picture.tee))
            ->AddInterface(format);
        AddBranchPin(QStringLiteral("Audio Out"), PinDirection::Output, {}, kStereo, tap(sound));
        break;
      // The capture category belongs to the multiplexed stream here, so the card offers its
      // uncompressed picture only as a preview.
      case CardKind::MpegEncoder:
        AddBranchPin(QStringLiteral("Preview"), PinDirection::Output, pin_category::Preview, video, tap(picture.tee))
            ->AddInterface(format);
        // The LIVE preview takes the card's sound uncompressed, beside the
        // encoder.
        AddBranchPin(QStringLiteral("Audio Out"), PinDirection::Output, {}, kStereo, tap(sound));
        // Inside this callback `video` names the picture tee, not the media type declared above.
        // The multiplexer and both encoding chains are added to the pin's branch, so they belong
        // to this pin alone.
        AddBranchPin(QStringLiteral("MPEG Out"), PinDirection::Output, pin_category::Capture, kProgramStream,
                     [video = picture.tee, sound](PinBranch& b) -> GstPad* {
                       GstElement* mux = b.Add("mpegpsmux");
                       if (!mux) return nullptr;
                       GstPad* videoIn = AddMpegVideoChain(b, mux);
                       GstPad* audioIn = AddMpegAudioChain(b, mux);
                       // Both chains must have given an input pad before a queue is linked to it.
                       // The tests run left to right and stop at the first failure, and the null
                       // return reports that the branch could not be built.
                       if (!videoIn || !audioIn || !LinkQueue(b.Tap(video), videoIn) ||
                           !LinkQueue(b.Tap(sound), audioIn))
                         return nullptr;
                       return StaticPad(mux, "src");
                     });
        break;
      // Raw picture and sound leave on separate pins without a multiplexer, matching the raw
      // inputs of the separate encoder filter. These pins carry no format control.
      case CardKind::Outputs656:
        AddBranchPin(QStringLiteral("656 Video"), PinDirection::Output, pin_category::Video656, video, tap(picture.tee));
        AddBranchPin(QStringLiteral("I2S Audio"), PinDirection::Output, pin_category::AudioI2S, kStereo, tap(sound));
        break;
    }
    AddInterface(std::make_shared<VirtualVideoDecoder>(state_));
    AddInterface(std::make_shared<VirtualProcAmp>(state_));
    AddControls();
  }

 private:
  // Two entries are both VideoComposite, so an input can be told apart only by its position in the
  // list, not by its connector value.
  static std::vector<long> VideoInputs() {
    return {connector::VideoTuner, connector::VideoComposite, connector::VideoSVideo, connector::VideoComposite};
  }
  static std::vector<long> AudioInputs() { return {connector::AudioTuner, connector::AudioLine, connector::AudioLine}; }

  // Cards with an encoder are combo cards: their sound inputs sit on a
  // second crossbar upstream of the first.
  void AddControls() {
    FilterPtr tuner = MakeControlFilter(Name() + QStringLiteral(" Tuner"), std::make_shared<VirtualTuner>(state_));
    FilterPtr tvAudio =
        MakeControlFilter(Name() + QStringLiteral(" TV Audio"), std::make_shared<VirtualTvAudio>(state_));
    // The filters form a chain here: the card has the video crossbar as companion, that one has
    // the audio crossbar, and the audio crossbar has the tuner and the TV audio filter.
    if (kind_ == CardKind::MpegEncoder) {
      FilterPtr audioCrossbar = MakeControlFilter(Name() + QStringLiteral(" Audio Crossbar"),
                                                  std::make_shared<VirtualCrossbar>(state_, AudioInputs()));
      audioCrossbar->AddCompanion(tuner);
      audioCrossbar->AddCompanion(tvAudio);
      FilterPtr crossbar = MakeControlFilter(Name() + QStringLiteral(" Crossbar"),
                                             std::make_shared<VirtualCrossbar>(state_, VideoInputs()));
      crossbar->AddCompanion(audioCrossbar);
      AddCompanion(crossbar);
      return;
    }
    // A single crossbar takes all inputs: four video, three audio, then one more S-Video, eight in
    // total. The last one sits at index 7, behind the audio inputs at 4 to 6, so video inputs are
    // not one unbroken run.
    std::vector<long> inputs = VideoInputs();
    for (long a : AudioInputs()) inputs.push_back(a);
    // A second S-Video input (a breakout cable), listed last as some drivers do.
    inputs.push_back(connector::VideoSVideo);
    FilterPtr crossbar = MakeControlFilter(Name() + QStringLiteral(" Crossbar"),
                                           std::make_shared<VirtualCrossbar>(state_, std::move(inputs)));
    crossbar->AddCompanion(tuner);
    crossbar->AddCompanion(tvAudio);
    AddCompanion(crossbar);
  }

  CardKind kind_;
  // Created with the card, so it exists before Build and is not shared between two cards. The
  // control filters hold it too and can outlive neither its data nor its mutex.
  std::shared_ptr<TvCardState> state_ = std::make_shared<TvCardState>();
};

}  // namespace

FilterPtr MakeVirtualTvCard() { return MakeFilter<TvCard>(QStringLiteral("Vantora Virtual TV Card"), CardKind::Analog); }
FilterPtr MakeVirtualMpegCard() {
  return MakeFilter<TvCard>(QStringLiteral("Vantora Virtual MPEG Encoder Card"), CardKind::MpegEncoder);
}
FilterPtr MakeVirtual656Card() {
  return MakeFilter<TvCard>(QStringLiteral("Vantora Virtual 656 Card"), CardKind::Outputs656);
}

}  // namespace vantora::detail
