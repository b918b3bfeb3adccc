#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace vantora {

// One running copy per settings store: two copies on two stores are two
// streaming boxes, two on one store would fight over it. The first copy on a
// store holds a lock file and listens on
// a local socket; a later copy finds the lock held, asks the first copy over
// the socket to bring its window to the front, and ends. A lock left by a
// crashed copy is stale (its process is gone) and is taken over.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // `path` is the socket's full path; the lock file lies beside it.
  explicit SingleInstance(const QString& path, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this process is now the running copy.
  bool TryBecomePrimary();
  // Asks the running copy to come to the front; true when it was told.
  bool NotifyPrimary(int timeoutMs = 2000);

  // Per-user path named "Keldor_Vantora_EXE" followed by a mark of the
  // settings folder `configFolder`.
  static QString PathFor(const QString& configFolder);

 signals:
  void activationRequested();

 private:
  void OnNewConnection();

  QString path_;
  QLockFile lock_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace vantora
