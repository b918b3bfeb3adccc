#pragma once

namespace vantora {

// How long the pointer rests on a control before its hint shows, for the
// whole application.
void SetHintPause(int milliseconds);
int HintPause();

}  // namespace vantora
