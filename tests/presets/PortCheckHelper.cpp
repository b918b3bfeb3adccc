// Run as the user under test: prints the port a new broadcast is proposed
// (from 80, nothing taken) and the failure sentence for opening `argv[1]`.

#include <cstdio>
#include <cstdlib>

#include "broadcast/PortFailureText.h"
#include "presets/PortProposal.h"
#include "platform/PortProbe.h"

int main(int argc, char** argv) {
  using namespace vantora;
  const int port = argc > 1 ? std::atoi(argv[1]) : 80;
  std::printf("%d\n", ProposeBroadcastPort(80, 65535, {}, ProbeListenPort));
  std::printf("%s\n", qPrintable(PortFailureSentence(ProbeListenPort(port), port)));
  return 0;
}
