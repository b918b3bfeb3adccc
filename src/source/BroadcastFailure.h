#pragma once

#include <QString>

namespace vantora {

// Why a broadcast did not start: the step that failed, the text the user is
// shown, and whether trying again without changing anything can help.
struct BroadcastFailure {
  enum class Step { Settings, Writer, Join, Run };
  Step step = Step::Join;
  QString message;
  bool retryCanHelp = false;
  // Why, in a few words, when known ("the file ... is not a media file").
  QString reason;
};

}  // namespace vantora
