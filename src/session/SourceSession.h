#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <optional>

#include "config/Keys.h"
#include "config/XmlFileConfigStore.h"
#include "session/CoreSource.h"

namespace vantora {

class ConfigStore;

// The working session: its sources (slots 1 and 2) and their values below
// "Session" in the store, with no widget. It alone creates, starts, stops,
// counts and tears down sources; the main window and the run without a
// window drive it, and whatever shows a source watches it through the
// signals.
class SourceSession : public QObject {
  Q_OBJECT

 public:
  // A session file read into the store: the sources it holds, or why it
  // cannot be read.
  struct FileImport {
    int sourceCount = 0;
    std::optional<QString> error;
  };

  SourceSession(ConfigStore& store, SourceFactory factory);
  ~SourceSession() override;

  // Replaces the store's session by the file's; its sources are not loaded.
  FileImport ImportFile(const QString& path);
  // Writes the store's session to the file; why it failed, if it did.
  std::optional<QString> ExportFile(const QString& path);

  // Creates source n as the store describes it and starts it; none outside
  // the slots.
  SessionSource* Add(int n);
  // Loads the sources "Session\MediaSourceCount" names; returns that count
  // as stored.
  int LoadAll();
  // Tears source n down and deletes it.
  void Remove(int n);
  // Halts every broadcast; one failing source does not keep the other on.
  void StopAll();
  // The end of a run: every source torn down in slot order, "Session"
  // removed from the store, the closing line logged.
  void TearDown();

  SessionSource* Source(int n) const;
  int BroadcastingCount() const;
  // The players of every source; a source that cannot count now adds none.
  int ConnectionCount() const;

 signals:
  // Source n exists and has not started: what shows it connects now.
  void sourceCreated(int n);
  // Source n has started.
  void sourceAdded(int n);
  // Source n's graph is gone and the source goes next: let go of it.
  void sourceRemoving(int n);

 private:
  ConfigStore& store_;
  SourceFactory factory_;
  XmlFileConfigStore sessionFile_;
  std::array<std::unique_ptr<SessionSource>, keys::MaxMediaSources + 1> sources_;
};

}  // namespace vantora
