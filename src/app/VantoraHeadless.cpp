// Entry of the program without a window: `vantora --headless` runs this one
// in its place, so a service maps no widget library.

#include <cstdio>

#include "app/CommandLine.h"
#include "app/HeadlessProgram.h"
#include "platform/HeapArenas.h"

int main(int argc, char** argv) {
  vantora::LimitHeapArenas();
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  const vantora::CommandLine command = vantora::CommandLine::Parse(arguments);
  if (!command.error.isEmpty()) {
    std::fprintf(stderr, "vantora: %s\n", command.error.toLocal8Bit().constData());
    return 2;
  }
  return vantora::RunHeadlessProgram(argc, argv, command);
}
