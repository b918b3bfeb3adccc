/*
 * Converts a source's kind to the number kept under its key and back.
 */
#include "settings/SourceKind.h"

#include "config/ConfigStore.h"
#include "config/Keys.h"

namespace vantora {

SourceKind ReadSourceKind(const ConfigStore& store, int sourceNumber) {
  const int stored = store.ReadInteger(keys::SourceKey(sourceNumber) + keys::MediaSourceType, 0);
  // Comparing with the one value instead of casting keeps a stored 7 from becoming an enumerator
  // that does not exist.
  return stored == static_cast<int>(SourceKind::MediaFile) ? SourceKind::MediaFile : SourceKind::CaptureDevice;
}

void WriteSourceKind(ConfigStore& store, int sourceNumber, SourceKind kind) {
  store.WriteInteger(keys::SourceKey(sourceNumber) + keys::MediaSourceType, static_cast<int>(kind));
}

}  // namespace vantora
