#pragma once

#include <QMap>

#include "config/ConfigStore.h"

namespace vantora::test {

// A typed in-memory store that keeps numbers and texts apart as the settings
// database does, without its file and commits. Made unwritable, every write
// and deletion fails as the store on a read-only file does (running as root,
// file permissions cannot make the real store read-only).
class MemoryStore final : public ConfigStore {
 public:
  bool writable = true;

  QString Root() const override { return QStringLiteral("Software\\Keldor Vantora"); }

  // Every value as "path=kind:value", paths in lower case, sorted.
  QStringList Dump() const {
    QStringList out;
    for (auto it = values_.begin(); it != values_.end(); ++it) {
      const StoredValue& v = it->value;
      out << it.key() + (v.kind == StoredValue::Kind::Number ? QStringLiteral("=n:") + QString::number(v.number)
                                                             : QStringLiteral("=t:") + v.text);
    }
    return out;
  }

 protected:
  StoredValue ReadValue(const ConfigPath& path) const override { return values_.value(Key(path.folder, path.name)).value; }
  void WriteValue(const ConfigPath& path, const StoredValue& value) override {
    RefuseWhenLocked();
    values_.insert(Key(path.folder, path.name), {path.folder, path.name, value});
  }
  void DeleteFolder(const QStringList& folder) override {
    RefuseWhenLocked();
    const QString prefix = Key(folder, QString());
    values_.removeIf([&](const auto& it) { return it.key().startsWith(prefix); });
  }
  bool ListFolder(const QStringList& folder, FolderListing& listing) const override {
    const QString prefix = Key(folder, QString());
    bool found = false;
    for (auto it = values_.begin(); it != values_.end(); ++it) {
      if (!it.key().startsWith(prefix)) continue;
      found = true;
      if (it->folder.size() == folder.size()) {
        listing.values << it->name;
      } else if (!listing.subfolders.contains(it->folder.at(folder.size()), Qt::CaseInsensitive)) {
        listing.subfolders << it->folder.at(folder.size());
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
    QString key;
    for (const QString& segment : folder) key += segment.toLower() + QLatin1Char('\\');
    return key + name.toLower();
  }

  QMap<QString, Entry> values_;
};

}  // namespace vantora::test
