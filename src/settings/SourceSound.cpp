/*
 * Loads a source's volume level and mute together but saves them separately, so writing one leaves
 * the stored value of the other untouched. Values not stored keep the record's initial level and
 * mute.
 */
#include "settings/SourceSound.h"

#include "config/ConfigStore.h"
#include "config/Keys.h"

namespace vantora {

SourceSound ReadSourceSound(const ConfigStore& store, int sourceNumber) {
  const QString key = keys::SourceKey(sourceNumber);
  SourceSound sound;
  sound.level = store.ReadInteger(key + keys::Soundlevel, sound.level);
  sound.muted = store.ReadBoolean(key + keys::SoundMute, sound.muted);
  return sound;
}

void WriteSoundLevel(ConfigStore& store, int sourceNumber, int level) {
  store.WriteInteger(keys::SourceKey(sourceNumber) + keys::Soundlevel, level);
}

void WriteSoundMute(ConfigStore& store, int sourceNumber, bool muted) {
  store.WriteBoolean(keys::SourceKey(sourceNumber) + keys::SoundMute, muted);
}

}  // namespace vantora
