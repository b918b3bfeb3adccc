#pragma once

#include <sqlite3.h>

#include <memory>

#include "config/ConfigLocation.h"
#include "config/ConfigStore.h"
#include "config/SqliteStatement.h"

namespace vantora {

// The registry back-end: a SQLite database holding a tree of folders (keys)
// and typed values, rooted at "Software\Keldor Vantora". Every store object
// has its own connection and no cache, so objects see each other's writes at
// once; every write is committed before the call returns.
class RegistryConfigStore final : public ConfigStore {
 public:
  explicit RegistryConfigStore(const QString& filePath = RegistryFilePath(),
                               const QString& root = kRegistryRoot);
  ~RegistryConfigStore() override;
  RegistryConfigStore(const RegistryConfigStore&) = delete;
  RegistryConfigStore& operator=(const RegistryConfigStore&) = delete;

  QString Root() const override { return root_.join(QLatin1Char('\\')); }
  QString FilePath() const { return filePath_; }

 protected:
  StoredValue ReadValue(const ConfigPath& path) const override;
  void WriteValue(const ConfigPath& path, const StoredValue& value) override;
  void DeleteFolder(const QStringList& folder) override;
  bool ListFolder(const QStringList& folder, FolderListing& listing) const override;

 private:
  struct Statements;

  void Open();
  void SetAside(const QString& reason);
  QString FolderKey(const QStringList& folder) const;
  qint64 EnsureFolder(const QStringList& folder);
  void Transaction(const std::function<void()>& body);

  QString filePath_;
  QStringList root_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statements> st_;
};

}  // namespace vantora
