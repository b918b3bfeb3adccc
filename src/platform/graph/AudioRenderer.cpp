#include "platform/graph/AudioRenderer.h"

#include "common/Log.h"
#include "platform/graph/SoundOutput.h"

namespace vantora::detail {
namespace {

// The system's sound output, opened once to see whether there is one: the
// automatic choice falls back to a sink of its own when no device answers,
// and says so as a warning on every start. Without a device, a sink that
// takes the sound at the clock's pace stands in, so the stream keeps its
// speed; it never holds up the graph's start or a restart of the file.
gst::ElementRef MakeSoundOutput(bool& silent) {
  silent = false;
  gst::ElementRef output = SoundOutputsUsed() ? MakeElement("autoaudiosink") : gst::ElementRef();
  if (output && gst_element_set_state(output.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
    const gst::IteratorPtr fallback(gst_bin_iterate_all_by_element_factory_name(GST_BIN(output.get()), "fakesink"));
    GValue child = G_VALUE_INIT;
    const bool device = gst_iterator_next(fallback.get(), &child) != GST_ITERATOR_OK;
    g_value_unset(&child);
    if (device) return output;
  }
  if (output) gst_element_set_state(output.get(), GST_STATE_NULL);
  if (SoundOutputsUsed()) WriteLog(QStringLiteral("Inf - No sound output device: the sound is played silently."));
  gst::ElementRef sink = MakeElement("fakesink");
  if (sink) g_object_set(sink.get(), "sync", TRUE, "async", FALSE, nullptr);
  silent = true;
  return sink;
}

class RendererClock : public ClockSource {
 public:
  explicit RendererClock(AudioRenderer* renderer) : renderer_(renderer) {}
  gst::ClockRef Clock() override { return renderer_->Clock(); }

 private:
  AudioRenderer* renderer_;  // the renderer owns this interface
};

}  // namespace

MediaResult ClockSource::GetTime(qint64& time) {
  gst::ClockRef clock = Clock();
  if (!clock) return hr::E_FAIL;
  time = static_cast<qint64>(gst_clock_get_time(clock.get()) / 100);
  return hr::S_OK;
}

void AudioRenderer::Build() {
  bool silent = false;
  const gst::ElementRef output = MakeSoundOutput(silent);
  if (output && gst_bin_add(Bin(), output.get())) sink_ = output.get();  // the bin keeps its own reference
  GstElement* convert = AddElement("audioconvert");
  volume_ = AddElement("volume");
  // Played silently, the sound needs no resampling: the sink takes any rate
  // at the clock's pace.
  GstElement* resample = silent ? nullptr : AddElement("audioresample");
  if (resample) gst_element_link_many(convert, resample, volume_, sink_, nullptr);
  else gst_element_link_many(convert, volume_, sink_, nullptr);
  GstPad* input = StaticPad(convert, "sink");
  counting_ = gst::PadProbe::Add(
      input, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo*, gpointer counter) {
        ++*static_cast<std::atomic<int>*>(counter);
        return GST_PAD_PROBE_OK;
      },
      &buffers_);
  AddGhostPin(QStringLiteral("Audio Input pin (rendered)"), PinDirection::Input, {},
              MediaType{MajorType::Audio, MediaSubtype::RawAudio}, input);
  AddInterface(std::make_shared<AudioRendererControl>(buffers_));
  AddInterface(std::make_shared<RendererClock>(this));
}

void AudioRenderer::SetGain(double gain) {
  g_object_set(volume_, "volume", gain, "mute", gain <= 0.0, nullptr);
}

gst::ClockRef AudioRenderer::Clock() {
  // The output chooses its device when it gets ready; only then does it
  // offer the device's clock.
  GstState state = GST_STATE_NULL;
  gst_element_get_state(sink_, &state, nullptr, 0);
  if (state == GST_STATE_NULL) gst_element_set_state(sink_, GST_STATE_READY);
  return gst::ClockRef::Adopt(gst_element_provide_clock(sink_));
}

}  // namespace vantora::detail
