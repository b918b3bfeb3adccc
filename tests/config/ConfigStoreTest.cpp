/*
 * Exercises RegistryConfigStore on a fresh file per test, through typed writes, reads with a
 * default, folder listing and subtree deletion. Google Test builds a new fixture object for every
 * test, so no stored value passes from one test to the next. Each test writes under
 * backslash-separated paths and then reads back, often with a default that differs from the stored
 * value, so that a lost value cannot pass for a found one. The last two tests open a second store
 * on the same file to check what is shared and what is kept apart.
 */
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "config/RegistryConfigStore.h"

namespace vantora {
namespace {

class ConfigStoreTest : public ::testing::Test {
 protected:
  // store_ is a member and has already been constructed when this runs. A failed assertion here
  // still keeps the test body from starting.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  // The same path that store_ was given, so a test can open a second store on the same file.
  QString File() const { return dir_.filePath(QStringLiteral("registry.sqlite")); }

  // Must stay declared before store_: members are initialised in declaration order and store_
  // needs the folder's path. Destruction runs the other way, so the store goes away before the
  // folder is removed.
  QTemporaryDir dir_;
  RegistryConfigStore store_{dir_.filePath(QStringLiteral("registry.sqlite"))};
};

TEST_F(ConfigStoreTest, MissingValuesReadAsTheCallersDefault) {
  // The default is 7 rather than 0, so an implementation that answered zero for a missing value
  // would fail.
  EXPECT_EQ(store_.ReadInteger(QStringLiteral("Session\\MediaSource3\\MediaSourceType"), 7), 7);
  EXPECT_EQ(store_.ReadString(QStringLiteral("Session\\Nothing"), QStringLiteral("dflt")), "dflt");
  EXPECT_TRUE(store_.ReadBoolean(QStringLiteral("Nothing"), true));
  EXPECT_FALSE(store_.ReadBoolean(QStringLiteral("Nothing"), false));
  EXPECT_DOUBLE_EQ(store_.ReadFloat(QStringLiteral("Nothing"), 25.0), 25.0);
}

TEST_F(ConfigStoreTest, BooleanReadingTable) {
  // Each text is read with both defaults. Where the two expected results agree, the text decides;
  // where they differ, as for "maybe" and the empty text, the default shows through. Numeric text
  // counts as true unless it is zero, so "-3" gives true and "0" gives false.
  const struct {
    const char* text;
    bool whenDefaultFalse, whenDefaultTrue;
  } rows[] = {
      {"TRUE", true, true}, {"yes", true, true},   {"Y", true, true},      {"false", false, false},
      {"No", false, false}, {"n", false, false},   {"1", true, true},      {"2", true, true},
      {"-3", true, true},   {"0", false, false},   {"maybe", false, true}, {"", false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    store_.WriteString(QStringLiteral("B"), QString::fromLatin1(row.text));
    EXPECT_EQ(store_.ReadBoolean(QStringLiteral("B"), false), row.whenDefaultFalse);
    EXPECT_EQ(store_.ReadBoolean(QStringLiteral("B"), true), row.whenDefaultTrue);
  }
  // The stored type matters, not only the digits: the text "1" above reads as true under either
  // default, while the integer 1 reads as false when the default is false.
  for (int number : {0, 1, 7}) {
    store_.WriteInteger(QStringLiteral("B"), number);
    EXPECT_FALSE(store_.ReadBoolean(QStringLiteral("B"), false)) << "a number value gives the default";
    EXPECT_TRUE(store_.ReadBoolean(QStringLiteral("B"), true));
  }
}

TEST_F(ConfigStoreTest, WrittenFormsAndCrossTypeReads) {
  // A boolean is kept as the text TRUE or FALSE. Read as an integer it is not a number, so the
  // caller's -1 comes back instead of 1.
  store_.WriteBoolean(QStringLiteral("Flag"), true);
  EXPECT_EQ(store_.ReadString(QStringLiteral("Flag"), QString()), "TRUE");
  EXPECT_EQ(store_.ReadInteger(QStringLiteral("Flag"), -1), -1);
  store_.WriteBoolean(QStringLiteral("Flag"), false);
  EXPECT_EQ(store_.ReadString(QStringLiteral("Flag"), QString()), "FALSE");

  store_.WriteInteger(QStringLiteral("Port"), 8080);
  EXPECT_EQ(store_.ReadInteger(QStringLiteral("Port"), 0), 8080);
  // Conversion goes one way only. Number text can be read as an integer, as "42" is below, but a
  // stored integer is not turned into text and gives the string default.
  EXPECT_EQ(store_.ReadString(QStringLiteral("Port"), QStringLiteral("DEFVALUE")), "DEFVALUE");

  store_.WriteString(QStringLiteral("Number"), QStringLiteral("42"));
  EXPECT_EQ(store_.ReadInteger(QStringLiteral("Number"), 0), 42);
  // The whole text must be a number. "4x" gives the default 5, not the leading 4.
  store_.WriteString(QStringLiteral("Number"), QStringLiteral("4x"));
  EXPECT_EQ(store_.ReadInteger(QStringLiteral("Number"), 5), 5);

  // The lowest 32-bit integer is written as a subtraction because 2147483648 does not fit an int,
  // so negating that literal would not give an int expression.
  store_.WriteInteger(QStringLiteral("Extremes"), -2147483647 - 1);
  EXPECT_EQ(store_.ReadInteger(QStringLiteral("Extremes"), 0), -2147483647 - 1);

  // A value changes type in place.
  store_.WriteString(QStringLiteral("Port"), QStringLiteral("text now"));
  EXPECT_EQ(store_.ReadString(QStringLiteral("Port"), QString()), "text now");
}

TEST_F(ConfigStoreTest, FloatsFollowTheUserLocale) {
  // A default-constructed QLocale takes the current default, which is shared by the whole process.
  // It is put back on the last line; the EXPECT checks do not leave the function when they fail,
  // so that line is still reached.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  store_.WriteFloat(QStringLiteral("Rate"), 29.97);
  EXPECT_EQ(store_.ReadString(QStringLiteral("Rate"), QString()), "29,97");
  // Reading uses the same locale as writing, so "29,97" parses back to the number that was stored.
  EXPECT_DOUBLE_EQ(store_.ReadFloat(QStringLiteral("Rate"), 0), 29.97);
  // The value has eight significant digits, so this also catches formatting with the usual six,
  // which would lose the end of the number.
  store_.WriteFloat(QStringLiteral("Rate"), 1234567.5);
  EXPECT_EQ(store_.ReadString(QStringLiteral("Rate"), QString()), "1234567,5") << "no group separators";

  QLocale::setDefault(QLocale::c());
  store_.WriteFloat(QStringLiteral("Rate"), 25.0);
  EXPECT_EQ(store_.ReadString(QStringLiteral("Rate"), QString()), "25");
  store_.WriteString(QStringLiteral("Rate"), QStringLiteral("fast"));
  // Text that is no float is an error here, unlike ReadInteger, which answers with its default for
  // text it cannot parse. The 1.0 is not returned.
  EXPECT_THROW(store_.ReadFloat(QStringLiteral("Rate"), 1.0), ConfigStoreError);
  QLocale::setDefault(saved);
}

TEST_F(ConfigStoreTest, PathsIgnoreExtraSeparatorsAndLetterCase) {
  // After C++ escaping the path has one leading, two middle and one trailing backslash. Empty
  // parts are dropped, so it names the same value as the plain path below.
  store_.WriteInteger(QStringLiteral("\\Session\\\\MediaSourceCount\\"), 2);
  EXPECT_EQ(store_.ReadInteger(QStringLiteral("Session\\MediaSourceCount"), 0), 2);
  store_.WriteInteger(QStringLiteral("Session\\MediaSource1\\BroadCastSettings\\FilenameMode"), 1);
  // Differs from the write above in the case of two folder names, and must still land in the same
  // folder. Preset is therefore listed below under BroadCastSettings, the spelling that came
  // first.
  store_.WriteInteger(QStringLiteral("Session\\MEDIASOURCE1\\BroadcastSettings\\Preset"), 9);
  EXPECT_EQ(store_.ReadInteger(QStringLiteral("session\\mediasource1\\broadcastsettings\\filenamemode"), 0), 1);
  // One folder, keeping the spelling of its first creation.
  EXPECT_EQ(store_.ListValues(QStringLiteral("Session\\MediaSource1")),
            QStringList({QStringLiteral("Session\\MediaSource1\\BroadCastSettings\\FilenameMode"),
                         QStringLiteral("Session\\MediaSource1\\BroadCastSettings\\Preset")}));
}

// The writes are interleaved on purpose. MediaSourceCount is written third but listed first,
// because a folder's own values precede its subfolders. MediaSourceFile likewise comes before
// Settings\DeviceName, although that was written earlier.
TEST_F(ConfigStoreTest, ListValuesGivesOwnValuesThenSubfoldersInCreationOrder) {
  store_.WriteInteger(QStringLiteral("Session\\MediaSource1\\MediaSourceType"), 1);
  store_.WriteString(QStringLiteral("Session\\MediaSource1\\Settings\\DeviceName"), QStringLiteral("Cam"));
  store_.WriteInteger(QStringLiteral("Session\\MediaSourceCount"), 1);
  store_.WriteString(QStringLiteral("Session\\MediaSource1\\MediaSourceFile"), QStringLiteral("/a.avi"));
  store_.WriteInteger(QStringLiteral("Session\\MediaSource1\\BroadcastSettings\\BrodcastPort"), 8080);
  store_.WriteInteger(QStringLiteral("Session\\MediaSource1\\MediaSourceType"), 0);  // rewrite keeps its place
  // Lies outside Session, so it must not show up in the listing.
  store_.WriteInteger(QStringLiteral("Country"), 49);

  EXPECT_EQ(store_.ListValues(QStringLiteral("Session")),
            QStringList({QStringLiteral("Session\\MediaSourceCount"),
                         QStringLiteral("Session\\MediaSource1\\MediaSourceType"),
                         QStringLiteral("Session\\MediaSource1\\MediaSourceFile"),
                         QStringLiteral("Session\\MediaSource1\\Settings\\DeviceName"),
                         QStringLiteral("Session\\MediaSource1\\BroadcastSettings\\BrodcastPort")}));
  // A folder that does not exist lists as empty rather than failing.
  EXPECT_TRUE(store_.ListValues(QStringLiteral("Nowhere")).isEmpty());
}

TEST_F(ConfigStoreTest, DeleteSubTreeRemovesOnlyThatFolder) {
  store_.WriteInteger(QStringLiteral("Session\\MediaSource1\\Settings\\Soundlevel"), 70);
  // This name and the next begin with the text "MediaSource1", so a deletion that matched by
  // prefix instead of by whole folder name would take them too.
  store_.WriteInteger(QStringLiteral("Session\\MediaSource10\\MediaSourceType"), 1);
  store_.WriteInteger(QStringLiteral("Session\\MediaSource1_\\MediaSourceType"), 1);
  store_.WriteInteger(QStringLiteral("Session\\MediaSourceCount"), 1);
  store_.WriteBoolean(QStringLiteral("AlwaysOnTop"), true);

  // Given in lower case to show that deletion finds folders regardless of case, as reading does.
  store_.DeleteSubTree(QStringLiteral("session\\mediasource1"));
  EXPECT_EQ(store_.ReadInteger(QStringLiteral("Session\\MediaSource1\\Settings\\Soundlevel"), -1), -1);
  EXPECT_EQ(store_.ReadInteger(QStringLiteral("Session\\MediaSource10\\MediaSourceType"), -1), 1);
  EXPECT_EQ(store_.ReadInteger(QStringLiteral("Session\\MediaSource1_\\MediaSourceType"), -1), 1);

  store_.DeleteSubTree(QStringLiteral("Session"));
  EXPECT_TRUE(store_.ListValues(QStringLiteral("Session")).isEmpty());
  EXPECT_TRUE(store_.ReadBoolean(QStringLiteral("AlwaysOnTop"), false)) << "root values persist";
  // Session is already gone, so deleting a missing folder has to be harmless.
  EXPECT_NO_THROW(store_.DeleteSubTree(QStringLiteral("Session")));
  // A folder deleted and created again starts empty.
  store_.WriteInteger(QStringLiteral("Session\\MediaSourceCount"), 0);
  EXPECT_EQ(store_.ListValues(QStringLiteral("Session")), QStringList{QStringLiteral("Session\\MediaSourceCount")});
}

TEST_F(ConfigStoreTest, ReadOnlyIgnoresWritesAndDeletes) {
  store_.WriteInteger(QStringLiteral("Keep"), 1);
  // Set only after the first write, since that write would otherwise be dropped and there would be
  // nothing to compare with. The calls below are ignored without throwing.
  store_.SetReadOnly(true);
  store_.WriteInteger(QStringLiteral("Keep"), 2);
  store_.WriteString(QStringLiteral("New"), QStringLiteral("x"));
  store_.WriteBoolean(QStringLiteral("NewB"), true);
  store_.WriteFloat(QStringLiteral("NewF"), 1.5);
  store_.DeleteSubTree(QStringLiteral("Keep"));
  EXPECT_EQ(store_.ReadInteger(QStringLiteral("Keep"), 0), 1);
  EXPECT_EQ(store_.ReadString(QStringLiteral("New"), QStringLiteral("none")), "none");
  // The empty path lists from the root. Keep alone is left, which also shows that NewB and NewF
  // were not stored.
  EXPECT_EQ(store_.ListValues(QString()), QStringList{QStringLiteral("Keep")});
}

TEST_F(ConfigStoreTest, StoreObjectsOnOneFileSeeEachOthersWritesAtOnce) {
  // Both stores stay open together. Writes are checked in each direction and then a deletion, so a
  // store that answered from values it had read earlier would fail at the last check.
  RegistryConfigStore other(File());
  store_.WriteInteger(QStringLiteral("Session\\MediaSourceCount"), 2);
  EXPECT_EQ(other.ReadInteger(QStringLiteral("Session\\MediaSourceCount"), 0), 2);
  other.WriteString(QStringLiteral("Session\\MediaSource2\\Settings\\DeviceName"), QStringLiteral("TV"));
  EXPECT_EQ(store_.ReadString(QStringLiteral("Session\\MediaSource2\\Settings\\DeviceName"), QString()), "TV");
  store_.DeleteSubTree(QStringLiteral("Session"));
  EXPECT_EQ(other.ReadInteger(QStringLiteral("Session\\MediaSourceCount"), -1), -1);
}

TEST_F(ConfigStoreTest, DifferentRootsDoNotMeet) {
  // The second argument sets the root under which all paths are placed. Country is 49 under the
  // default root, but this store finds nothing and returns its default 1.
  RegistryConfigStore other(File(), QStringLiteral("Software\\Elsewhere"));
  store_.WriteInteger(QStringLiteral("Country"), 49);
  EXPECT_EQ(other.ReadInteger(QStringLiteral("Country"), 1), 1);
  EXPECT_EQ(store_.Root(), "Software\\Keldor Vantora");
}

}  // namespace
}  // namespace vantora
