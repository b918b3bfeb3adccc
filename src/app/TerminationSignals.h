#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace vantora {

// Turns SIGINT and SIGTERM into a signal on the GUI thread, so a run without
// a window can stop its broadcasts and close cleanly.
class TerminationSignals : public QObject {
  Q_OBJECT

 public:
  // Blocks the two signals in the calling thread and in every thread it
  // starts later; call it first thing in main, before any thread exists.
  static void BlockBeforeThreadsStart();

  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

 signals:
  void terminationRequested(int signalNumber);

 private:
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vantora
