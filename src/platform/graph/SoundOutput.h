#pragma once

namespace vantora {

// Whether sound renderers open the system's sound outputs (the default).
// A run nobody listens to turns them off before its graphs are built: its
// renderers then play silently at the clock's pace, without probing, loading
// and holding every sound server's libraries.
void UseSoundOutputs(bool use);
bool SoundOutputsUsed();

}  // namespace vantora
