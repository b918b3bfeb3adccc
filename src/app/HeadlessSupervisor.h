#pragma once

#include <QObject>

#include <functional>
#include <map>

#include "app/SupervisedSource.h"
#include "app/SupervisorClock.h"

namespace vantora {

// Keeps the sources of a run without a window broadcasting, as a service
// must: prints each source's addresses when it starts, logs its client count
// when that changes, starts a media file again when it has ended, and
// retries a start that failed for a reason that may pass (a port someone
// else holds) with a growing delay. A source that can no longer broadcast
// (its file is gone, its failure does not pass) is given up with a word on
// the console; when no source is left, nothingLeft is emitted so the run ends
// with a failure code for its supervisor.
class HeadlessSupervisor : public QObject {
  Q_OBJECT

 public:
  using Say = std::function<void(const QString&)>;
  // The sources by number; they outlive the supervisor's watch (Stop).
  using Sources = std::map<int, SupervisedSource*>;

  HeadlessSupervisor(Sources sources, SupervisorClock& clock, Say say);

  // Starts every source; false when none is broadcasting or waiting to try
  // again.
  bool StartAll();
  void Stop();
  // The operator stopped source n (true): it is not started again until
  // the operator starts it (false).
  void Hold(int n, bool held);

 signals:
  void nothingLeft();

 private:
  struct Watch {
    bool givenUp = false;
    bool held = false;
    int retryDelaySeconds = 0;  // 0 while not waiting
    qint64 waitingSinceMs = 0;
    int clients = 0;
    bool announced = false;  // its addresses were printed
  };

  // Starts source n; false when it is given up.
  bool Start(int n);
  void Tick();
  bool Alive() const;
  void PrintAddresses(int n);
  void LogClients(int n);

  Sources sources_;
  SupervisorClock& clock_;
  Say say_;
  std::map<int, Watch> watch_;
  bool schemeNoted_ = false;
};

}  // namespace vantora
