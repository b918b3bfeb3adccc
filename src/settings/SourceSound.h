#pragma once

namespace vantora {

class ConfigStore;

// A source's sound as the operator left it: the volume slider's position
// ("\Settings\Soundlevel") and the mute ("\Settings\SoundMute").
struct SourceSound {
  int level = 70;
  bool muted = false;
};

SourceSound ReadSourceSound(const ConfigStore& store, int sourceNumber);
void WriteSoundLevel(ConfigStore& store, int sourceNumber, int level);
void WriteSoundMute(ConfigStore& store, int sourceNumber, bool muted);

}  // namespace vantora
