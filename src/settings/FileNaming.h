#pragma once

namespace vantora {

class ConfigStore;

// How a saved broadcast's file is named ("\BroadCastSettings\FilenameMode",
// a mode of MakeBroadcastFileName).
struct FileNaming {
  int mode = 0;
};

FileNaming ReadFileNaming(const ConfigStore& store, int sourceNumber);
void WriteFileNaming(ConfigStore& store, int sourceNumber, const FileNaming& naming);

}  // namespace vantora
