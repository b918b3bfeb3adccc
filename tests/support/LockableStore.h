/*
 * Keeps settings in a map from a lower-case path to an entry with the original spelling. Reads,
 * writes, deletions and listings all build their keys with the same function, so lookups ignore
 * case while listings show names as they were last written. Folders are not stored: one exists
 * only as long as a value lies below it.
 */
#pragma once

#include <QMap>
#include <QStringList>

#include "config/ConfigStore.h"

namespace vantora::test {

// An in-memory store that can be made unwritable: every write and deletion
// then fails as a settings store on a read-only file does. Running as root,
// file permissions cannot make the real store read-only.
class LockableStore final : public ConfigStore {
 public:
  bool writable = true;

  QString Root() const override { return QStringLiteral("Software\\Keldor Vantora"); }

 protected:
  StoredValue ReadValue(const ConfigPath& path) const override {
    // A path that was never written yields a default-constructed value.
    return values_.value(Key(path.folder, path.name)).value;
  }
  void WriteValue(const ConfigPath& path, const StoredValue& value) override {
    // Checked before the map is touched, so a refused write changes nothing.
    RefuseWhenLocked();
    values_.insert(Key(path.folder, path.name), {path.folder, path.name, value});
  }
  void DeleteFolder(const QStringList& folder) override {
    RefuseWhenLocked();
    // An empty name leaves the backslash at the end: folder "A" gives "a\", which covers "a\x" and
    // "a\b\x" but not "ab\x".
    const QString prefix = Key(folder, QString());
    for (auto it = values_.begin(); it != values_.end();)
      it = it.key().startsWith(prefix) ? values_.erase(it) : std::next(it);
  }
  bool ListFolder(const QStringList& folder, FolderListing& listing) const override {
    const QString prefix = Key(folder, QString());
    bool found = false;
    for (const Entry& entry : values_) {
      if (!Key(entry.folder, entry.name).startsWith(prefix)) continue;
      found = true;
      // A value of the same depth lies directly in the folder. A deeper one contributes the next
      // segment of its path, once, whatever its case: listing "A" with a value in "A\B\C" adds
      // "B".
      if (entry.folder.size() == folder.size()) {
        listing.values.append(entry.name);
      } else if (!listing.subfolders.contains(entry.folder.at(folder.size()), Qt::CaseInsensitive)) {
        listing.subfolders.append(entry.folder.at(folder.size()));
      }
    }
    return found;
  }

 private:
  struct Entry {
    QStringList folder;
    QString name;
    StoredValue value;
  };

  void RefuseWhenLocked() const {
    if (!writable) throw ConfigStoreError("attempt to write a readonly database");
  }
  static QString Key(const QStringList& folder, const QString& name) {
    return (folder.join(QLatin1Char('\\')) + QLatin1Char('\\') + name).toLower();
  }

  QMap<QString, Entry> values_;
};

}  // namespace vantora::test
