#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace vantora {

enum class TNuvisk_RootKey { hkeyClassesRoot, hkeyCurrentUser, hkeyLocalMachine, hkeyUsers, hkeyCurrentConfig, hkeyDynData };
enum class TNuvisk_Datatype { sRegistry, sIniFile };

// Where registry values go: a root key and a key path below it.
class TNuvisk_Registry {
 public:
  TNuvisk_RootKey Rootkey = TNuvisk_RootKey::hkeyCurrentUser;
  // The database that stands for the root key; empty takes the root key's
  // own (the current user's is the settings database).
  QString DatabaseFile;

  QString Path() const { return path_; }
  // Forward slashes become backslashes and a leading backslash is added.
  void SetPath(const QString& path);

  QString RootKeyDatabase() const;

 private:
  QString path_ = QStringLiteral("\\Software\\Company\\Product");
};

class TNuvisk_IniFile {
 public:
  // A name without a folder lies in the program folder.
  QString IniFilename = QStringLiteral("MyFile.ini");
};

class TNuvisk_DataStore {
 public:
  bool Enabled = true;
  QString Section = QStringLiteral("MySection");
  TNuvisk_Datatype Datatype = TNuvisk_Datatype::sRegistry;
  TNuvisk_Registry Registry;
  TNuvisk_IniFile Inifile;
};

// A small store of named text values in one registry key or ini section.
// Integers are kept as decimal text, booleans as "1" or "0".
class TNuvisk_DataSave : public QObject {
  Q_OBJECT

 public:
  explicit TNuvisk_DataSave(QObject* owner = nullptr);
  ~TNuvisk_DataSave() override;

  TNuvisk_DataStore DataStore;
  // Raised when a read returns its default and when the section is empty.
  std::function<void(TNuvisk_DataSave* sender)> OnError;

  QString ReadText(const QString& name, const QString& defaultValue);
  void WriteText(const QString& name, const QString& value);
  int ReadInt(const QString& name, int defaultValue);
  void WriteInt(const QString& name, int value);
  bool ReadBool(const QString& name, bool defaultValue);
  void WriteBool(const QString& name, bool value);

 signals:
  // Sent first thing in the destructor, while the store still works.
  void Destroying(TNuvisk_DataSave* sender);

 private:
  bool Usable();
  QString ReadRaw(const QString& name, const QString& fallback) const;
  void WriteRaw(const QString& name, const QString& value);
  void RaiseError();
};

}  // namespace vantora
