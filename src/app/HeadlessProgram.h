#pragma once

namespace vantora {

struct CommandLine;

// The run without a window as a whole program: one copy per settings store,
// the media framework, the settings store, the sources' cores on a plain
// event loop until SIGINT or SIGTERM. Returns the exit code.
int RunHeadlessProgram(int argc, char** argv, const CommandLine& command);

// The program that runs without a window: it links no widget library, so a
// service does not carry the window code in its memory.
inline constexpr char kHeadlessProgramName[] = "vantora-headless";

// Replaces this process with the headless program beside the running
// executable, with the same arguments. Returns only when that program
// cannot be started (it is missing or not executable).
void ExecHeadlessProgram(char** argv);

}  // namespace vantora
