#pragma once

#include <QString>

namespace vantora {

class ConfigStore;
class XmlFileConfigStore;

// Copies every value below "Session" of the settings store into the session
// file: texts as they are, numbers as "<name>_DWORD" leaves. Whatever else
// the file held outside "Session" is kept. Throws ConfigStoreError with a
// message for the user; the store is never changed.
void ExportSession(ConfigStore& inifile, XmlFileConfigStore& sessionFile, const QString& path);

// Replaces the working session by the file's and returns the number of
// sources to load (0 for an empty session; a count above the maximum is
// lowered and stored). A file that cannot be read or parsed, or has no
// "Session" element, throws ConfigStoreError before the store is touched.
int ImportSession(ConfigStore& inifile, XmlFileConfigStore& sessionFile, const QString& path);

}  // namespace vantora
