#pragma once

namespace vantora {

// The volume slider's position (0 at the top, loudest; 150 at the bottom)
// as a graph volume level 0..10000 on a logarithmic scale: 10000 is full
// volume, 0 silence.
int VolumeLevelForPosition(int position);

}  // namespace vantora
