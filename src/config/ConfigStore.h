#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace vantora {

// Raised for a folder that cannot be created, a failed enumeration or a
// float text that is not a number.
class ConfigStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A path below the store root: the folder segments and the value name.
// Leading, trailing and doubled separators are dropped.
struct ConfigPath {
  QStringList folder;
  QString name;

  static ConfigPath Parse(const QString& path);
  static QStringList Segments(const QString& path);
};

// The raw value a back-end holds: a 32-bit number or a text.
struct StoredValue {
  enum class Kind { Missing, Number, Text };
  Kind kind = Kind::Missing;
  qint32 number = 0;
  QString text;

  static StoredValue Missing() { return {}; }
  static StoredValue Number(qint32 n) { return {Kind::Number, n, {}}; }
  static StoredValue Text(QString t) { return {Kind::Text, 0, std::move(t)}; }
};

// The typed settings store addressed by backslash paths below a fixed root.
// The reading table lives here; back-ends keep raw values only.
class ConfigStore {
 public:
  virtual ~ConfigStore() = default;

  virtual int ReadInteger(const QString& path, int defaultValue) const;
  void WriteInteger(const QString& path, int value);
  QString ReadString(const QString& path, const QString& defaultValue) const;
  void WriteString(const QString& path, const QString& value);
  bool ReadBoolean(const QString& path, bool defaultValue) const;
  void WriteBoolean(const QString& path, bool value);
  double ReadFloat(const QString& path, double defaultValue) const;
  void WriteFloat(const QString& path, double value);
  void DeleteSubTree(const QString& folderPath);
  // Full path of every value below the folder, at any depth: the folder's own
  // values first, then each subfolder's, in the back-end's enumeration order.
  QStringList ListValues(const QString& folderPath) const;

  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

  // Automatic reload and flush only mean something to a file back-end that
  // keeps its document in memory.
  virtual void SetAutoReload(bool) {}
  virtual void SetAutoFlush(bool) {}

  virtual QString Root() const = 0;

 protected:
  struct FolderListing {
    QStringList values;      // value names, in enumeration order
    QStringList subfolders;  // subfolder names, in enumeration order
  };

  virtual StoredValue ReadValue(const ConfigPath& path) const = 0;
  virtual void WriteValue(const ConfigPath& path, const StoredValue& value) = 0;
  virtual void DeleteFolder(const QStringList& folder) = 0;
  // False when the folder does not exist.
  virtual bool ListFolder(const QStringList& folder, FolderListing& listing) const = 0;

 private:
  void CollectValues(const QStringList& folder, const QString& prefix, QStringList& out) const;

  bool readOnly_ = false;
};

// Number formats of the store's text values, exposed for the session files.
bool ParseWholeNumber(const QString& text, int& value);
QString FormatFloat(double value);

}  // namespace vantora
