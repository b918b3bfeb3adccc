#pragma once

// The sound inputs of a TV card whose driver switches its sound in the
// card's ALSA mixer rather than through V4L2 audio inputs (saa7134, bt87x,
// em28xx): "Tuner In" and the "Line In" inputs mapped to the card's
// capture controls, and the switching of them.

#include <QString>

#include <memory>
#include <vector>

#include "platform/graph/DeviceDescription.h"

namespace vantora::detail {

// One input as the crossbar offers it: a capture switch of the mixer, or
// an item of its capture source choice.
struct SoundInputRoute {
  bool tuner = false;  // "Tuner In"; else the next "Line In"
  QString control;
  int index = 0;
  QString item;  // the choice of an enumerated control; empty for a switch
};

// The tuner input first, then the line inputs in mixer order; empty when
// the card's mixer has no such capture controls.
std::vector<SoundInputRoute> SoundInputRoutes(const SoundCardDescription& card);

// Selects one route of a card's mixer (and turns the card's other routed
// switches off).
class SoundInputSwitch {
 public:
  virtual ~SoundInputSwitch() = default;
  virtual bool Select(const SoundInputRoute& route, const std::vector<SoundInputRoute>& all) = 0;
};

// The switch of the ALSA card with this number.
std::shared_ptr<SoundInputSwitch> AlsaSoundInputSwitch(int card);

}  // namespace vantora::detail
