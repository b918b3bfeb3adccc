// A session file as the user hands it to "Load Session": it must read, or be
// refused, and whatever reads must save and read back as the same thing.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "FuzzCheck.h"
#include "support/MemoryStore.h"
#include "common/Log.h"
#include "config/SessionFile.h"
#include "config/XmlDocument.h"
#include "config/XmlFileConfigStore.h"

namespace {

using vantora::XmlElement;

bool SameTree(const XmlElement& a, const XmlElement& b) {
  if (a.name != b.name || a.leaves.size() != b.leaves.size() || a.folders.size() != b.folders.size()) return false;
  for (std::size_t i = 0; i < a.leaves.size(); ++i)
    if (a.leaves[i].name != b.leaves[i].name || a.leaves[i].text != b.leaves[i].text) return false;
  for (std::size_t i = 0; i < a.folders.size(); ++i)
    if (!SameTree(*a.folders[i], *b.folders[i])) return false;
  return true;
}

// The document: written and read again it is the same tree, and written
// again the same bytes.
void CheckDocument(const QByteArray& bytes) {
  std::unique_ptr<XmlElement> read;
  try {
    read = vantora::ParseXmlDocument(bytes);
  } catch (const vantora::ConfigStoreError&) {
    return;
  }
  const QByteArray written = vantora::SerializeXmlDocument(*read);
  std::unique_ptr<XmlElement> again;
  try {
    again = vantora::ParseXmlDocument(written);
  } catch (const vantora::ConfigStoreError& e) {
    std::fprintf(stderr, "the saved document does not read: %s\n", e.what());
    FUZZ_CHECK(false);
  }
  FUZZ_CHECK(SameTree(*read, *again));
  FUZZ_CHECK(vantora::SerializeXmlDocument(*again) == written);
}

// The session: loaded, saved and loaded again it gives the same values.
void CheckSession(const QByteArray& bytes) {
  // In memory where the system has it: every save is synced to disk.
  static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/vantora-fuzz-XXXXXX")
                                                                      : QDir::tempPath() + QStringLiteral("/vantora-fuzz-XXXXXX"));
  const QString loaded = dir.filePath(QStringLiteral("loaded.vsn"));
  const QString saved = dir.filePath(QStringLiteral("saved.vsn"));
  {
    QFile file(loaded);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
  }
  QFile::remove(saved);

  vantora::test::MemoryStore first;
  vantora::XmlFileConfigStore sessionFile;
  try {
    vantora::ImportSession(first, sessionFile, loaded);
  } catch (const vantora::ConfigStoreError&) {
    return;
  }
  vantora::test::MemoryStore second;
  try {
    vantora::ExportSession(first, sessionFile, saved);
    vantora::ImportSession(second, sessionFile, saved);
  } catch (const vantora::ConfigStoreError& e) {
    std::fprintf(stderr, "the saved session does not load: %s\n", e.what());
    FUZZ_CHECK(false);
  }
  // The one change a save makes by design: a text that is exactly the
  // export's number marker comes back as the number -1001.
  QStringList expected = first.Dump();
  expected.replaceInStrings(QRegularExpression(QStringLiteral("=t:DEFVALUE$")), QStringLiteral("=n:-1001"));
  if (expected != second.Dump()) {
    std::fprintf(stderr, "loaded:\n%s\nsaved and loaded:\n%s\n", qPrintable(expected.join(u'\n')),
                 qPrintable(second.Dump().join(u'\n')));
    FUZZ_CHECK(false);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vantora::SetLogEnabled(false);  // loading logs a line per session
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  CheckDocument(bytes);
  CheckSession(bytes);
  return 0;
}
