#pragma once

#include "app/MainWindowServices.h"

namespace vantora {

class UserPrompts;

// The real frames, dialogs and desktop services of the program.
MainWindowServices MakeProgramServices(UserPrompts& prompts);

}  // namespace vantora
