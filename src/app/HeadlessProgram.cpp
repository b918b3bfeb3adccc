/*
 * Sets up a run without a window and hands it to RunHeadless, whose result becomes the exit
 * status; a second function replaces the current process with the headless program beside it. The
 * settings folder is claimed before the media platform starts and the store is opened, so a second
 * run on the same folder ends early with status 1.
 */
#include "app/HeadlessProgram.h"

#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>

#include "app/CommandLine.h"
#include "app/ConsolePrompts.h"
#include "app/HeadlessRun.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "config/ConfigLocation.h"
#include "config/RegistryConfigStore.h"
#include "platform/MediaPlatform.h"

namespace vantora {

int RunHeadlessProgram(int argc, char** argv, const CommandLine& command) {
  // Must come first: threads inherit the signal mask of the thread that starts them.
  TerminationSignals::BlockBeforeThreadsStart();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Keldor Vantora"));
  SingleInstance instance(SingleInstance::PathFor(ConfigFolder()));
  if (!instance.TryBecomePrimary()) {
    instance.NotifyPrimary();
    std::fprintf(stderr, "vantora: Keldor Vantora is already running with the settings store %s.\n",
                 ConfigFolder().toLocal8Bit().constData());
    return 1;
  }
  InitMediaPlatform();
  std::unique_ptr<ConfigStore> store;
  try {
    store = std::make_unique<RegistryConfigStore>();
  } catch (const ConfigStoreError& e) {
    std::fprintf(stderr, "The settings store cannot be opened:\n%s\n", e.what());
    return 1;
  }
  TerminationSignals termination;
  ConsolePrompts prompts;
  return RunHeadless(*store, prompts, command.sessionFile, termination, command.control);
}

// Comes back only on failure, so the caller has to be ready to carry on.
void ExecHeadlessProgram(char** argv) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  const std::string program = (self.parent_path() / kHeadlessProgramName).string();
  argv[0] = const_cast<char*>(program.c_str());
  ::execv(program.c_str(), argv);
}

}  // namespace vantora
