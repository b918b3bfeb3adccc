/*
 * Keeps one file path per source under the source's key; the path passes through unchanged, with
 * no look at the file itself.
 */
#include "settings/MediaFile.h"

#include "config/ConfigStore.h"
#include "config/Keys.h"

namespace vantora {

QString ReadMediaFile(const ConfigStore& store, int sourceNumber) {
  return store.ReadString(keys::SourceKey(sourceNumber) + keys::MediaSourceFile, QString());
}

void WriteMediaFile(ConfigStore& store, int sourceNumber, const QString& path) {
  store.WriteString(keys::SourceKey(sourceNumber) + keys::MediaSourceFile, path);
}

}  // namespace vantora
