/*
 * Finds a card's tuner and line inputs by the names of its mixer controls, and switches between
 * them in the ALSA mixer. SoundInputRoutes works on a description alone and touches no hardware.
 * The routes it returns are later given to Select, which finds the element again by control name
 * and index, so these must stay as the mixer reported them.
 */
#include "platform/graph/SoundInputs.h"

#include <alsa/asoundlib.h>

namespace vantora::detail {
namespace {

// Matching ignores case and looks anywhere in the name, so "Video" and "TV Tuner" both count as
// the tuner.
bool IsTuner(const QString& name) {
  const QString upper = name.toUpper();
  return upper.contains(QLatin1String("TV")) || upper.contains(QLatin1String("TUNER")) ||
         upper.contains(QLatin1String("VIDEO"));
}

bool IsLine(const QString& name) { return name.toUpper().contains(QLatin1String("LINE")); }

bool IsSourceChoice(const QString& name) {
  const QString upper = name.toUpper();
  return upper.contains(QLatin1String("SOURCE")) || upper.contains(QLatin1String("INPUT"));
}

struct MixerClose {
  void operator()(snd_mixer_t* m) const { snd_mixer_close(m); }
};

// The ID lives on this function's stack and serves the lookup only; the returned element belongs
// to the mixer and dies with it.
snd_mixer_elem_t* FindElement(snd_mixer_t* mixer, const SoundInputRoute& route) {
  snd_mixer_selem_id_t* id = nullptr;
  snd_mixer_selem_id_alloca(&id);
  snd_mixer_selem_id_set_name(id, route.control.toUtf8().constData());
  snd_mixer_selem_id_set_index(id, static_cast<unsigned>(route.index));
  return snd_mixer_find_selem(mixer, id);
}

// Keeps just the card number and opens the mixer anew for each selection, so no handle is held
// between them.
class AlsaSwitch : public SoundInputSwitch {
 public:
  explicit AlsaSwitch(int card) : card_(card) {}

  bool Select(const SoundInputRoute& route, const std::vector<SoundInputRoute>& all) override {
    snd_mixer_t* raw = nullptr;
    if (snd_mixer_open(&raw, 0) < 0) return false;
    // From here on each return closes the mixer.
    std::unique_ptr<snd_mixer_t, MixerClose> mixer(raw);
    const QByteArray name = QStringLiteral("hw:%1").arg(card_).toUtf8();
    if (snd_mixer_attach(raw, name.constData()) < 0 || snd_mixer_selem_register(raw, nullptr, nullptr) < 0 ||
        snd_mixer_load(raw) < 0)
      return false;
    snd_mixer_elem_t* element = FindElement(raw, route);
    if (!element) return false;
    // A source choice is exclusive by itself: setting its item is enough, and the other switches
    // are left alone.
    if (!route.item.isEmpty()) {
      const int items = snd_mixer_selem_get_enum_items(element);
      for (int i = 0; i < items; ++i) {
        // The same length is used when the items are first listed, so a cut name still compares
        // equal.
        char text[64] = {};
        if (snd_mixer_selem_get_enum_item_name(element, static_cast<unsigned>(i), sizeof text, text) == 0 &&
            route.item == QString::fromUtf8(text))
          return snd_mixer_selem_set_enum_item(element, SND_MIXER_SCHN_MONO, static_cast<unsigned>(i)) == 0;
      }
      return false;
    }
    // Only the chosen input feeds the capture.
    for (const SoundInputRoute& other : all)
      if (other.item.isEmpty() && (other.control != route.control || other.index != route.index))
        if (snd_mixer_elem_t* e = FindElement(raw, other); e && snd_mixer_selem_has_capture_switch(e))
          snd_mixer_selem_set_capture_switch_all(e, 0);
    // The chosen switch goes on last, after the others are off. A control with a capture volume
    // but no switch returns false.
    return snd_mixer_selem_has_capture_switch(element) && snd_mixer_selem_set_capture_switch_all(element, 1) == 0;
  }

 private:
  int card_;
};

}  // namespace

std::vector<SoundInputRoute> SoundInputRoutes(const SoundCardDescription& card) {
  std::vector<SoundInputRoute> tuner, lines;
  for (const SoundControlDescription& control : card.captureControls) {
    if (!control.items.empty()) {
      if (!IsSourceChoice(control.name)) continue;
      for (const QString& item : control.items) {
        // The first tuner match is kept; a later one is added only if its name also says "line".
        if (IsTuner(item) && tuner.empty()) tuner.push_back({true, control.name, control.index, item});
        else if (IsLine(item)) lines.push_back({false, control.name, control.index, item});
      }
      continue;
    }
    if (IsTuner(control.name) && tuner.empty()) tuner.push_back({true, control.name, control.index, {}});
    else if (IsLine(control.name)) lines.push_back({false, control.name, control.index, {}});
  }
  tuner.insert(tuner.end(), lines.begin(), lines.end());
  return tuner;
}

std::shared_ptr<SoundInputSwitch> AlsaSoundInputSwitch(int card) { return std::make_shared<AlsaSwitch>(card); }

}  // namespace vantora::detail
