/*
 * These tests write settings through an XmlFileConfigStore and compare the bytes on disk, or put a
 * file on disk and read it back through the store. The store is driven in a fixed order: auto
 * flush is chosen, the file name is set, which also loads an existing file, then values are
 * written and flushed. Each test has its own temporary folder, so no file is shared.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "config/XmlFileConfigStore.h"

namespace vantora {
namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(XmlFileConfigStore, WritesTheDocumentOnlyWhenFlushed) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a/b.vsn"));
  XmlFileConfigStore store;
  // Auto flush goes off before the file name is set, so the writes below stay in memory until
  // Flush.
  store.SetAutoFlush(false);
  store.SetFileName(path);
  store.WriteString(QStringLiteral("Session\\My Value!"), QStringLiteral("x"));
  store.WriteInteger(QStringLiteral("Session\\N_DWORD"), -3);
  store.WriteString(QStringLiteral("Session\\Empty"), QString());
  EXPECT_FALSE(QFile::exists(path));
  store.Flush();
  // The space and the exclamation mark, which an element name cannot hold, turn into underscores,
  // and the null string becomes an empty element. The folder "a" did not exist, so Flush has to
  // create it too.
  EXPECT_EQ(ReadAll(path),
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Configuration>\r\n  <Session>\r\n"
            "    <My_Value_>x</My_Value_>\r\n    <N_DWORD>-3</N_DWORD>\r\n    <Empty/>\r\n  </Session>\r\n"
            "</Configuration>\r\n");
  EXPECT_EQ(store.ListValues(QStringLiteral("Session")),
            QStringList({QStringLiteral("Session\\My_Value_"), QStringLiteral("Session\\N_DWORD"),
                         QStringLiteral("Session\\Empty")}));
}

TEST(XmlFileConfigStore, CharactersBeyondTheBasicPlaneComeBackExactly) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("s.vsn"));
  const QString title = QStringLiteral("Studio \U0001F3A5 live \U0001F600");
  {
    XmlFileConfigStore store;
    store.SetAutoFlush(false);
    store.SetFileName(path);
    store.WriteString(QStringLiteral("Session\\Title"), title);
    store.Flush();
  }
  const QByteArray written = ReadAll(path);
  // U+1F3A5 is 127909 in decimal and must be one reference; 55356 is 0xD83C, the first half of its
  // surrogate pair in UTF-16.
  EXPECT_TRUE(written.contains("&#127909;")) << written.constData();
  EXPECT_FALSE(written.contains("&#55356;")) << "no reference to half a surrogate pair";
  XmlFileConfigStore again;
  again.SetFileName(path);
  EXPECT_EQ(again.ReadString(QStringLiteral("Session\\Title"), QString()), title);
}

TEST(XmlFileConfigStore, SettingTheFileNameLoadsAndAWriteProtectedFileIsReadOnly) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("s.vsn"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Configuration>\r\n  <Session>\r\n"
            "    <Port_DWORD> 8080</Port_DWORD>\r\n    <Bad_DWORD>12a</Bad_DWORD>\r\n  </Session>\r\n</Configuration>\r\n");
  }
  QFile::setPermissions(path, QFile::ReadOwner);
  XmlFileConfigStore store;
  store.SetFileName(path);
  EXPECT_TRUE(store.ReadOnly());
  EXPECT_EQ(store.ReadInteger(QStringLiteral("Session\\Port_DWORD"), 0), 8080);
  // Text that is present but no number, "12a", reads as -1 and not as the caller's default, which
  // is kept for a missing value. The leading space in " 8080" is accepted.
  EXPECT_EQ(store.ReadInteger(QStringLiteral("Session\\Bad_DWORD"), 0), -1);
  EXPECT_EQ(store.ReadInteger(QStringLiteral("Session\\Missing"), 7), 7);
  store.WriteInteger(QStringLiteral("Session\\Port_DWORD"), 1);
  // The write is dropped in memory as well as on disk, so the loaded 8080 is still what is read.
  EXPECT_EQ(store.ReadInteger(QStringLiteral("Session\\Port_DWORD"), 0), 8080);

  // An empty file name unloads the document, and the values of the old file go with it.
  store.SetFileName(QString());
  EXPECT_TRUE(store.ListValues(QStringLiteral("Session")).isEmpty());
}

}  // namespace
}  // namespace vantora
