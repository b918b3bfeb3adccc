/*
 * Keeps a file naming mode per source under that source's key; with nothing stored, the record's
 * initial mode stays, and a stored number is passed on as it is.
 */
#include "settings/FileNaming.h"

#include "config/ConfigStore.h"
#include "config/Keys.h"

namespace vantora {

FileNaming ReadFileNaming(const ConfigStore& store, int sourceNumber) {
  FileNaming naming;
  naming.mode = store.ReadInteger(keys::SourceKey(sourceNumber) + keys::FilenameMode, naming.mode);
  return naming;
}

void WriteFileNaming(ConfigStore& store, int sourceNumber, const FileNaming& naming) {
  store.WriteInteger(keys::SourceKey(sourceNumber) + keys::FilenameMode, naming.mode);
}

}  // namespace vantora
