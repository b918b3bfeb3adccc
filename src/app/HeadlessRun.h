#pragma once

#include <QString>

namespace vantora {

class TVantora_Main;
class TerminationSignals;

// Runs the program without a window: loads the session file (or, without
// one, the demo session that broadcasts the demo clip on port 8080), starts
// every source's broadcast, prints the stream addresses, and runs until
// SIGINT or SIGTERM, then closes as the window's close handler does,
// without the save question. Returns the exit code.
int RunHeadless(TVantora_Main& window, const QString& sessionFile, TerminationSignals& termination);

// The clip the demo session plays, beside the program.
QString DemoClipPath();

// The demo session: one media-file source playing `clip`, broadcasting with
// preset 9 on port 8080.
void WriteDemoSession(class ConfigStore& store, const QString& clip);

}  // namespace vantora
