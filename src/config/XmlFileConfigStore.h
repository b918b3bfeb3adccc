#pragma once

#include <memory>

#include "config/ConfigStore.h"
#include "config/XmlDocument.h"

namespace vantora {

// The XML-file back-end: the document lives in memory and reaches the file
// only on Flush (or after every write while automatic flush is on). Values
// are leaf elements holding text; folders are elements holding elements.
class XmlFileConfigStore final : public ConfigStore {
 public:
  explicit XmlFileConfigStore(const QString& rootElement = QStringLiteral("Configuration"));
  ~XmlFileConfigStore() override;

  // Binds the store to a file and loads it: the file's document when it
  // exists, else an empty one; an empty name gives an empty document. A file
  // without write permission makes the store read-only. Throws
  // ConfigStoreError, leaving the previous document, when the file cannot be
  // read or parsed.
  void SetFileName(const QString& path);
  QString FileName() const { return fileName_; }
  void LoadDocument();

  // Writes the whole document over the file through a temporary file in the
  // same folder, so a failed save leaves the old file whole. Throws
  // ConfigStoreError when the folder cannot be created, the file is
  // read-only or cannot be written.
  void Flush();

  void SetAutoFlush(bool on) override { autoFlush_ = on; }
  QString Root() const override { return rootName_; }

  bool HasFolder(const QString& path) const;
  // Creates the folder (and those above it) so it is written even when empty.
  void CreateFolder(const QString& path);

  // A leaf whose content is not a whole number reads as -1.
  int ReadInteger(const QString& path, int defaultValue) const override;

 protected:
  StoredValue ReadValue(const ConfigPath& path) const override;
  void WriteValue(const ConfigPath& path, const StoredValue& value) override;
  void DeleteFolder(const QStringList& folder) override;
  bool ListFolder(const QStringList& folder, FolderListing& listing) const override;

 private:
  XmlElement* Find(const QStringList& folder) const;
  void AfterChange();

  QString rootName_;
  QString fileName_;
  bool autoFlush_ = true;
  std::unique_ptr<XmlElement> document_;
};

}  // namespace vantora
