/*
 * Stores named settings as text under DataStore.Section, in a registry-style database or in an INI
 * file, as Datatype selects. The typed readers and writers check Usable first, then convert to and
 * from text around ReadRaw and WriteRaw, which pick the backend. No value is cached here: each
 * access opens its store anew. Readers fall back to the caller's default, and problems are
 * reported through the optional OnError callback.
 */
#include "components/Nuvisk_DataSave.h"

#include <QDir>
#include <QSettings>

#include "common/ProgramFolder.h"
#include "config/ConfigLocation.h"
#include "config/ConfigStore.h"
#include "config/RegistryConfigStore.h"

namespace vantora {
namespace {

QString RootKeyName(TNuvisk_RootKey key) {
  switch (key) {
    case TNuvisk_RootKey::hkeyClassesRoot: return QStringLiteral("HKEY_CLASSES_ROOT");
    case TNuvisk_RootKey::hkeyCurrentUser: return QStringLiteral("HKEY_CURRENT_USER");
    case TNuvisk_RootKey::hkeyLocalMachine: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case TNuvisk_RootKey::hkeyUsers: return QStringLiteral("HKEY_USERS");
    case TNuvisk_RootKey::hkeyCurrentConfig: return QStringLiteral("HKEY_CURRENT_CONFIG");
    case TNuvisk_RootKey::hkeyDynData: return QStringLiteral("HKEY_DYN_DATA");
  }
  return {};
}

QString ValuePath(const QString& section, const QString& name) { return section + QLatin1Char('\\') + name; }

}  // namespace

// Brings the path to one form: "Software/App" becomes "\Software\App". ReadRaw and WriteRaw rely
// on the leading backslash when they cut off the first character.
void TNuvisk_Registry::SetPath(const QString& path) {
  path_ = path;
  path_.replace(QLatin1Char('/'), QLatin1Char('\\'));
  if (!path_.startsWith(QLatin1Char('\\'))) path_.prepend(QLatin1Char('\\'));
}

// An explicit DatabaseFile wins over Rootkey. Otherwise the current user's key uses
// RegistryFilePath, and another root gets its own file in the configuration folder, such as
// HKEY_USERS.sqlite.
QString TNuvisk_Registry::RootKeyDatabase() const {
  if (!DatabaseFile.isEmpty()) return DatabaseFile;
  if (Rootkey == TNuvisk_RootKey::hkeyCurrentUser) return RegistryFilePath();
  return QDir(ConfigFolder()).filePath(RootKeyName(Rootkey) + QStringLiteral(".sqlite"));
}

TNuvisk_DataSave::TNuvisk_DataSave(QObject* owner) : QObject(owner) {}

// Emitted from the destructor body, while the members still exist; QObject's own destroyed signal
// comes after they are gone.
TNuvisk_DataSave::~TNuvisk_DataSave() { emit Destroying(this); }

void TNuvisk_DataSave::RaiseError() {
  if (OnError) OnError(this);
}

// A disabled store is refused silently, while an empty section also calls OnError.
bool TNuvisk_DataSave::Usable() {
  if (!DataStore.Enabled) return false;
  if (DataStore.Section.isEmpty()) {
    RaiseError();
    return false;
  }
  return true;
}

QString TNuvisk_DataSave::ReadRaw(const QString& name, const QString& fallback) const {
  if (DataStore.Datatype == TNuvisk_Datatype::sRegistry) {
    // The path was made to start with a backslash; "\" alone is empty.
    const QString path = DataStore.Registry.Path().mid(1);
    if (path.isEmpty()) return fallback;
    const RegistryConfigStore key(DataStore.Registry.RootKeyDatabase(), path);
    return key.ReadString(ValuePath(DataStore.Section, name), fallback);
  }
  if (DataStore.Inifile.IniFilename.isEmpty()) return fallback;
  // filePath leaves an absolute IniFilename as it is; a relative one is placed in the program
  // folder.
  QSettings ini(QDir(ProgramFolder()).filePath(DataStore.Inifile.IniFilename), QSettings::IniFormat);
  ini.beginGroup(DataStore.Section);
  return ini.value(name, fallback).toString();
}

void TNuvisk_DataSave::WriteRaw(const QString& name, const QString& value) {
  if (DataStore.Datatype == TNuvisk_Datatype::sRegistry) {
    const QString path = DataStore.Registry.Path().mid(1);
    if (path.isEmpty()) return;
    RegistryConfigStore key(DataStore.Registry.RootKeyDatabase(), path);
    key.WriteString(ValuePath(DataStore.Section, name), value);
    return;
  }
  if (DataStore.Inifile.IniFilename.isEmpty()) return;
  QSettings ini(QDir(ProgramFolder()).filePath(DataStore.Inifile.IniFilename), QSettings::IniFormat);
  ini.beginGroup(DataStore.Section);
  ini.setValue(name, value);
  ini.endGroup();
  ini.sync();
}

QString TNuvisk_DataSave::ReadText(const QString& name, const QString& defaultValue) {
  if (!Usable()) return defaultValue;
  const QString result = ReadRaw(name, defaultValue);
  // A stored value equal to the default looks the same as a missing one here, so OnError is called
  // for both.
  if (result == defaultValue) RaiseError();
  return result;
}

void TNuvisk_DataSave::WriteText(const QString& name, const QString& value) {
  if (Usable()) WriteRaw(name, value);
}

int TNuvisk_DataSave::ReadInt(const QString& name, int defaultValue) {
  if (!Usable()) return defaultValue;
  int result = defaultValue;
  // The default travels as text, so a missing value parses back to it. When parsing fails, result
  // is set again, whatever the parser left in it.
  if (!ParseWholeNumber(ReadRaw(name, QString::number(defaultValue)), result)) result = defaultValue;
  if (result == defaultValue) RaiseError();
  return result;
}

void TNuvisk_DataSave::WriteInt(const QString& name, int value) { WriteText(name, QString::number(value)); }

bool TNuvisk_DataSave::ReadBool(const QString& name, bool defaultValue) {
  if (!Usable()) return defaultValue;
  const int fallback = defaultValue ? 1 : 0;
  int result = fallback;
  if (!ParseWholeNumber(ReadRaw(name, QString::number(fallback)), result)) result = fallback;
  // A stored 2 reads as true, since only zero is false. Unlike ReadInt, falling back to the
  // default does not call OnError.
  return result != 0;
}

void TNuvisk_DataSave::WriteBool(const QString& name, bool value) {
  WriteText(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace vantora
