#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vantora {

// One destination of a sound mixer and the source lines that feed it.
struct MixerDestination {
  QString name;
  QStringList lines;
};

// The system's sound mixers: one per sound card, each with its playback and
// capture groups as destinations and its mixer controls as source lines.
class AudioMixer {
 public:
  // Names are cut to this many characters.
  static constexpr int NameLength = 64;

  virtual ~AudioMixer() = default;
  virtual int MixerCount() const = 0;
  // False for a number that names no mixer; the choice then stays.
  virtual bool SelectMixer(int number) = 0;
  virtual QString ProductName() const = 0;
  virtual std::vector<MixerDestination> Destinations() const = 0;
};

// The sound cards of this system.
std::unique_ptr<AudioMixer> CreateSystemMixer();

}  // namespace vantora
