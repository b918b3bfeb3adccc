/*
 * Lists the ALSA sound cards and reads the simple mixer controls of the selected one. The card
 * numbers are collected once, at construction; the selection is an index into that list and starts
 * at its first entry. Destinations opens the card's mixer for the length of the call, so nothing
 * but the list and the index is kept between calls.
 */
#include <alsa/asoundlib.h>

#include <cstdlib>

#include "platform/mixer/AudioMixer.h"

namespace vantora {
namespace {

struct MixerClose {
  void operator()(snd_mixer_t* m) const noexcept { snd_mixer_close(m); }
};
using MixerHandle = std::unique_ptr<snd_mixer_t, MixerClose>;

struct CFree {
  void operator()(char* p) const noexcept { std::free(p); }
};
using CString = std::unique_ptr<char, CFree>;

QString Cut(const char* text) { return QString::fromUtf8(text ? text : "").left(AudioMixer::NameLength); }

// snd_card_next starts from -1 and gives -1 again after the last card, which ends the loop.
// Numbers can have gaps: with cards 0 and 2 the result is {0, 2}, so mixer 1 is card 2.
std::vector<int> CardNumbers() {
  std::vector<int> cards;
  int card = -1;
  while (snd_card_next(&card) == 0 && card >= 0) cards.push_back(card);
  return cards;
}

MixerHandle OpenCardMixer(int card) {
  snd_mixer_t* raw = nullptr;
  if (snd_mixer_open(&raw, 0) < 0) return {};
  // Owned from here on, so the early returns below close the mixer. The elements exist only after
  // attaching, registering and loading, in that order.
  MixerHandle mixer(raw);
  const QByteArray device = "hw:" + QByteArray::number(card);
  if (snd_mixer_attach(mixer.get(), device.constData()) < 0) return {};
  if (snd_mixer_selem_register(mixer.get(), nullptr, nullptr) < 0) return {};
  if (snd_mixer_load(mixer.get()) < 0) return {};
  return mixer;
}

// A sound card is a mixer; its simple controls with playback parts feed the
// "Playback" destination, those with capture parts the "Capture" one.
class AlsaMixer final : public AudioMixer {
 public:
  AlsaMixer() : cards_(CardNumbers()) {}

  int MixerCount() const override { return static_cast<int>(cards_.size()); }

  bool SelectMixer(int number) override {
    if (number < 0 || number >= MixerCount()) return false;
    selected_ = number;
    return true;
  }

  QString ProductName() const override {
    if (cards_.empty()) return {};
    char* raw = nullptr;
    if (snd_card_get_name(cards_[static_cast<std::size_t>(selected_)], &raw) < 0) return {};
    // ALSA allocates the name and leaves freeing it to the caller.
    const CString name(raw);
    return Cut(name.get());
  }

  std::vector<MixerDestination> Destinations() const override {
    if (cards_.empty()) return {};
    const MixerHandle mixer = OpenCardMixer(cards_[static_cast<std::size_t>(selected_)]);
    if (!mixer) return {};
    MixerDestination playback{QStringLiteral("Playback"), {}};
    MixerDestination capture{QStringLiteral("Capture"), {}};
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer.get()); e; e = snd_mixer_elem_next(e)) {
      if (!snd_mixer_selem_is_active(e)) continue;
      const QString name = Cut(snd_mixer_selem_get_name(e));
      // A control with both playback and capture parts is listed under both destinations.
      if (snd_mixer_selem_has_playback_volume(e) || snd_mixer_selem_has_playback_switch(e)) playback.lines.append(name);
      if (snd_mixer_selem_has_capture_volume(e) || snd_mixer_selem_has_capture_switch(e)) capture.lines.append(name);
    }
    return {playback, capture};
  }

 private:
  std::vector<int> cards_;
  int selected_ = 0;
};

}  // namespace

std::unique_ptr<AudioMixer> CreateSystemMixer() { return std::make_unique<AlsaMixer>(); }

}  // namespace vantora
