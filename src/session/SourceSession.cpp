/*
 * Keeps a session's sources in numbered slots and takes them through creation, start, halt and
 * removal, with signals that tell observers when to attach and when to let go. Import and export
 * move the stored session between the store and a file without touching the loaded sources;
 * LoadAll then builds sources from the stored values.
 */
#include "session/SourceSession.h"

#include <algorithm>

#include "common/Log.h"
#include "config/ConfigStore.h"
#include "config/SessionFile.h"

namespace vantora {

SourceSession::SourceSession(ConfigStore& store, SourceFactory factory) : store_(store), factory_(std::move(factory)) {
  sessionFile_.SetAutoFlush(false);
  sessionFile_.SetReadOnly(true);
}

// Sources still here when the owner goes without a teardown (a failed
// start): their graphs go with them, without the closing steps.
SourceSession::~SourceSession() = default;

SourceSession::FileImport SourceSession::ImportFile(const QString& path) {
  FileImport result;
  try {
    // A throw leaves sourceCount at 0, so error is what tells a failed import from a file without
    // sources.
    result.sourceCount = ImportSession(store_, sessionFile_, path);
  } catch (const ConfigStoreError& e) {
    WriteLog(QStringLiteral("Err - Loading session failed: ") + QString::fromUtf8(e.what()));
    result.error = QString::fromUtf8(e.what());
  }
  return result;
}

std::optional<QString> SourceSession::ExportFile(const QString& path) {
  try {
    ExportSession(store_, sessionFile_, path);
  } catch (const ConfigStoreError& e) {
    WriteLog(QStringLiteral("Err - Saving session failed: ") + QString::fromUtf8(e.what()));
    return QString::fromUtf8(e.what());
  }
  return std::nullopt;
}

SessionSource* SourceSession::Add(int n) {
  if (n < 1 || n > keys::MaxMediaSources) return nullptr;
  WriteLog(QString(31, QLatin1Char('-')));
  WriteLog(QStringLiteral("Inf - Loading Media Source: ") + QString::number(n));
  // The slot is filled before either signal, so a receiver can already fetch the source with
  // Source(n). Call Remove(n) first for an occupied slot: assigning over it skips ClearGraph and
  // sourceRemoving.
  sources_[n] = factory_(n, ReadSourceKind(store_, n));
  emit sourceCreated(n);
  sources_[n]->Init();
  emit sourceAdded(n);
  WriteLog(QStringLiteral("Inf - Media Source loaded."));
  return sources_[n].get();
}

int SourceSession::LoadAll() {
  const int count = store_.ReadInteger(keys::MediaSourceCount, 0);
  // The cap applies to the loop alone: with two slots, a stored 5 loads sources 1 and 2 and still
  // returns 5.
  for (int n = 1; n <= std::min(count, keys::MaxMediaSources); ++n) Add(n);
  return count;
}

void SourceSession::Remove(int n) {
  SessionSource* source = Source(n);
  if (!source) return;
  WriteLog(QStringLiteral("Inf - DeleteMediaSource: ") + QString::number(n));
  source->ClearGraph();
  // The source is still in its slot here, so directly connected receivers can use it one last time
  // before the reset.
  emit sourceRemoving(n);
  sources_[n].reset();
  WriteLog(QStringLiteral("Inf - DeleteMediaSource Done."));
}

void SourceSession::StopAll() {
  for (const auto& source : sources_) {
    try {
      if (source) source->HaltBroadcast();
    } catch (...) {
      // One failing source must not keep the other broadcasting.
    }
  }
}

void SourceSession::TearDown() {
  for (int n = 1; n <= keys::MaxMediaSources; ++n) Remove(n);
  try {
    store_.DeleteSubTree(keys::Session);
  } catch (...) {
    // The next run starts without sources either way.
  }
  WriteLog(QStringLiteral("--- Keldor Vantora is closing now ---"));
}

SessionSource* SourceSession::Source(int n) const {
  // Slot 0 stays empty; the array has one element more than MaxMediaSources, so source numbers
  // index it directly.
  return n >= 1 && n <= keys::MaxMediaSources ? sources_[n].get() : nullptr;
}

int SourceSession::BroadcastingCount() const {
  return static_cast<int>(
      std::count_if(sources_.begin(), sources_.end(), [](const auto& s) { return s && s->Broadcasting(); }));
}

int SourceSession::ConnectionCount() const {
  int connections = 0;
  for (const auto& source : sources_) {
    try {
      if (source) connections += source->ConnectionCount();
    } catch (...) {
      // A source whose graph is being rebuilt counts again at the next look.
    }
  }
  return connections;
}

}  // namespace vantora
