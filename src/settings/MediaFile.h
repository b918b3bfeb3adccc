#pragma once

#include <QString>

namespace vantora {

class ConfigStore;

// The file a media-file source plays ("\MediaSourceFile"); empty when none
// is stored.
QString ReadMediaFile(const ConfigStore& store, int sourceNumber);
void WriteMediaFile(ConfigStore& store, int sourceNumber, const QString& path);

}  // namespace vantora
