/*
 * Receives SIGINT and SIGTERM through a descriptor that Qt's event loop watches, so ordinary slots
 * react instead of an asynchronous handler. This needs both signals blocked in every thread, or
 * one could still take the default action and end the process.
 */
#include "app/TerminationSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace vantora {
namespace {

sigset_t TerminationSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void TerminationSignals::BlockBeforeThreadsStart() {
  const sigset_t set = TerminationSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  BlockBeforeThreadsStart();
  const sigset_t set = TerminationSet();
  fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd_ < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    signalfd_siginfo info{};
    // The descriptor does not block, so this drains all pending signals and stops at the first
    // failed read.
    while (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
      emit terminationRequested(static_cast<int>(info.ssi_signo));
  });
}

TerminationSignals::~TerminationSignals() {
  // The notifier must go before its descriptor is closed.
  notifier_.reset();
  if (fd_ >= 0) close(fd_);
  const sigset_t set = TerminationSet();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace vantora
