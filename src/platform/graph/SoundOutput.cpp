/*
 * Holds one process-wide atomic flag that threads may set and read without locking.
 */
#include "platform/graph/SoundOutput.h"

#include <atomic>

namespace vantora {
namespace {

std::atomic<bool> used{true};

}  // namespace

void UseSoundOutputs(bool use) { used = use; }

bool SoundOutputsUsed() { return used; }

}  // namespace vantora
