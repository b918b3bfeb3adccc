#pragma once

namespace vantora::wm {

// When a saved broadcast goes on in a new part; 0 turns a limit off.
struct SplitRule {
  int seconds = 0;
  int megabytes = 0;
  bool Splits() const { return seconds > 0 || megabytes > 0; }
};

}  // namespace vantora::wm
