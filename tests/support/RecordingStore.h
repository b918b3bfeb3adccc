#pragma once

#include <QMap>
#include <QStringList>

#include "config/ConfigStore.h"

namespace vantora::test {

// An in-memory store that records the order of writes and the flush and
// reload switches, so write orders can be checked.
class RecordingStore final : public ConfigStore {
 public:
  QStringList writes;  // value names in write order, "autoflush=0" etc. between
  QMap<QString, StoredValue> values;

  void SetAutoReload(bool on) override { writes << QStringLiteral("autoreload=%1").arg(on); }
  void SetAutoFlush(bool on) override { writes << QStringLiteral("autoflush=%1").arg(on); }
  QString Root() const override { return QStringLiteral("Software\\Keldor Vantora"); }

 protected:
  StoredValue ReadValue(const ConfigPath& path) const override { return values.value(Key(path)); }
  void WriteValue(const ConfigPath& path, const StoredValue& value) override {
    values.insert(Key(path), value);
    writes << path.name;
  }
  void DeleteFolder(const QStringList&) override {}
  bool ListFolder(const QStringList&, FolderListing&) const override { return false; }

 private:
  static QString Key(const ConfigPath& path) {
    return (path.folder.join(QLatin1Char('\\')) + QLatin1Char('\\') + path.name).toLower();
  }
};

}  // namespace vantora::test
