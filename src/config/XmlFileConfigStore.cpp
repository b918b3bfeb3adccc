/*
 * Holds a settings tree in memory and mirrors it to one XML file. SetFileName replaces the whole
 * tree, dropping changes not yet flushed; reads and listings then use the tree alone. Changes end
 * in AfterChange, which saves at once with auto-flush on and otherwise leaves that to Flush. Path
 * segments are sanitized for lookup and creation alike, so "My Key" is stored and found as
 * "My_Key".
 */
#include "config/XmlFileConfigStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vantora {
namespace {

[[noreturn]] void Fail(const QString& why) { throw ConfigStoreError(why.toStdString()); }

std::unique_ptr<XmlElement> EmptyDocument(const QString& rootName) {
  auto root = std::make_unique<XmlElement>();
  root->name = rootName;
  return root;
}

bool IsWriteProtected(const QString& path) {
  const QFileInfo info(path);
  return info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
}

}  // namespace

XmlFileConfigStore::XmlFileConfigStore(const QString& rootElement)
    : rootName_(rootElement), document_(EmptyDocument(rootElement)) {}

XmlFileConfigStore::~XmlFileConfigStore() = default;

void XmlFileConfigStore::SetFileName(const QString& path) {
  const QString previous = fileName_;
  fileName_ = path;
  try {
    LoadDocument();
  } catch (...) {
    // document_ is replaced only after a successful parse, so restoring the name keeps the old
    // name and the old tree together.
    fileName_ = previous;
    throw;
  }
}

void XmlFileConfigStore::LoadDocument() {
  if (fileName_.isEmpty() || !QFileInfo::exists(fileName_)) {
    document_ = EmptyDocument(rootName_);
    return;
  }
  QFile file(fileName_);
  // Checked before readAll, so an oversized file is not pulled into memory first.
  if (file.size() > kMaxSessionFileBytes)
    Fail(QStringLiteral("%1 is too large to be a session file.").arg(fileName_));
  if (!file.open(QIODevice::ReadOnly))
    Fail(QStringLiteral("%1 cannot be read: %2").arg(fileName_, file.errorString()));
  try {
    document_ = ParseXmlDocument(file.readAll());
  } catch (const ConfigStoreError& e) {
    Fail(QStringLiteral("%1 is not a valid session file: %2").arg(fileName_, QString::fromUtf8(e.what())));
  }
  // Sets the flag but does not clear it for a writable file; ExportSession clears it itself after
  // loading, which is why Flush tests the permission again.
  if (IsWriteProtected(fileName_)) SetReadOnly(true);
}

void XmlFileConfigStore::Flush() {
  if (fileName_.isEmpty()) return;
  if (IsWriteProtected(fileName_)) Fail(QStringLiteral("%1 is read-only; nothing was saved.").arg(fileName_));
  const QString folder = QFileInfo(fileName_).absolutePath();
  if (!QDir().mkpath(folder)) Fail(QStringLiteral("The folder %1 cannot be created.").arg(folder));
  // QSaveFile replaces the target only on commit, so a failed write leaves the previous file
  // whole.
  QSaveFile file(fileName_);
  if (!file.open(QIODevice::WriteOnly) || file.write(SerializeXmlDocument(*document_)) < 0 || !file.commit())
    Fail(QStringLiteral("%1 cannot be written: %2").arg(fileName_, file.errorString()));
}

XmlElement* XmlFileConfigStore::Find(const QStringList& folder) const {
  XmlElement* e = document_.get();
  for (const QString& segment : folder) {
    e = e->FindFolder(SanitizeElementName(segment));
    if (!e) return nullptr;
  }
  return e;
}

bool XmlFileConfigStore::HasFolder(const QString& path) const { return Find(ConfigPath::Segments(path)) != nullptr; }

// A folder left empty is saved as a bare tag, which the parser reads back as a leaf without text:
// HasFolder is then false for it.
void XmlFileConfigStore::CreateFolder(const QString& path) {
  if (ReadOnly()) return;
  XmlElement* e = document_.get();
  for (const QString& segment : ConfigPath::Segments(path)) e = &e->Folder(SanitizeElementName(segment));
  AfterChange();
}

int XmlFileConfigStore::ReadInteger(const QString& path, int defaultValue) const {
  const StoredValue v = ReadValue(ConfigPath::Parse(path));
  if (v.kind == StoredValue::Kind::Missing) return defaultValue;
  int parsed = 0;
  // Text that does not parse gives -1, not the default: with a default of -1001, a missing leaf
  // gives -1001 and a malformed one -1.
  return ParseWholeNumber(v.text.trimmed(), parsed) ? parsed : -1;
}

StoredValue XmlFileConfigStore::ReadValue(const ConfigPath& path) const {
  XmlElement* folder = Find(path.folder);
  if (!folder || path.name.isEmpty()) return StoredValue::Missing();
  const XmlElement::Leaf* leaf = folder->FindLeaf(SanitizeElementName(path.name));
  return leaf ? StoredValue::Text(leaf->text) : StoredValue::Missing();
}

void XmlFileConfigStore::WriteValue(const ConfigPath& path, const StoredValue& value) {
  if (path.name.isEmpty()) Fail(QStringLiteral("a value needs a name"));
  XmlElement* e = document_.get();
  for (const QString& segment : path.folder) e = &e->Folder(SanitizeElementName(segment));
  // The tree holds text only, so the number 7 is kept as "7" and ReadValue returns it as text.
  const QString text = value.kind == StoredValue::Kind::Number ? QString::number(value.number) : value.text;
  const QString name = SanitizeElementName(path.name);
  if (XmlElement::Leaf* leaf = e->FindLeaf(name)) leaf->text = text;
  else e->leaves.push_back({name, text});
  AfterChange();
}

void XmlFileConfigStore::DeleteFolder(const QStringList& folder) {
  // Needs at least one segment. For a single one the parent list is empty and Find returns the
  // root.
  XmlElement* parent = Find(folder.mid(0, folder.size() - 1));
  if (!parent) return;
  const QString name = SanitizeElementName(folder.last());
  // A parsed file can hold siblings of the same name, and FindFolder sees just the first, so all
  // matches go.
  std::erase_if(parent->folders, [&](const auto& f) { return f->name.compare(name, Qt::CaseInsensitive) == 0; });
  AfterChange();
}

bool XmlFileConfigStore::ListFolder(const QStringList& folder, FolderListing& listing) const {
  const XmlElement* e = Find(folder);
  if (!e) return false;
  for (const XmlElement::Leaf& leaf : e->leaves) listing.values.append(leaf.name);
  for (const auto& sub : e->folders) listing.subfolders.append(sub->name);
  return true;
}

void XmlFileConfigStore::AfterChange() {
  // With auto-flush on, each change rewrites the whole file; ExportSession turns it off and
  // flushes once at the end.
  if (autoFlush_) Flush();
}

}  // namespace vantora
