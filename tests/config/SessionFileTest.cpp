/*
 * Checks saving the Session folder of a registry store to an XML file and loading it back.
 * ExportSession and ImportSession move values between store_ and a file, with sessionFile_ as the
 * XML side, and the tests compare the bytes on disk or the values read afterwards. Loading
 * replaces the previous session but leaves values outside it alone, and a file that is refused
 * must leave the store unchanged. Many tests delete Session between saving and loading, so that
 * what they read can only have come from the file.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "config/SessionFile.h"
#include "config/XmlFileConfigStore.h"

namespace vantora {
namespace {

// The macro is a string literal joined to the file name at compile time. The file holds the exact
// bytes expected for WriteOneCaptureSource.
const QString kGolden = QStringLiteral(VANTORA_TEST_DATA "/session_one_capture.vsn");

// A file that cannot be opened reads as empty bytes, so a missing export shows up as a mismatch
// with the expected contents.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns nothing because the fatal assertions need a void function. The file is flushed and
// closed when f goes out of scope, so callers can read it straight away.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class SessionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Floats are stored as text in the default locale, so fixing it keeps the saved bytes
    // independent of the machine's settings.
    QLocale::setDefault(QLocale::c());
    // A value outside Session, used to show that loading a session does not touch the rest of the
    // store.
    store_.WriteInteger(QStringLiteral("Country"), 49);
  }
  QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

  // One capture source, written in the order the program writes such values.
  void WriteOneCaptureSource(ConfigStore& s) {
    // Export order follows the order of creation, so moving these lines can change the saved bytes
    // and break the comparison with the golden file. The count is written last but still listed
    // first, being Session's own value.
    s.WriteInteger(QStringLiteral("Session\\MediaSource1\\MediaSourceType"), 0);
    s.WriteString(QStringLiteral("Session\\MediaSource1\\Settings\\DeviceName"), QStringLiteral("Capture Device 1"));
    s.WriteInteger(QStringLiteral("Session\\MediaSource1\\Settings\\Soundlevel"), 70);
    s.WriteBoolean(QStringLiteral("Session\\MediaSource1\\Settings\\IsConfigured"), true);
    s.WriteString(QStringLiteral("Session\\MediaSource1\\TV_Tuner_Settings\\VideoCapture\\DeviceName"),
                  QStringLiteral("Vantora Test Camera"));
    s.WriteString(QStringLiteral("Session\\MediaSource1\\BroadcastSettings\\Title"),
                  QStringLiteral("Broadcast powered by Keldor Vantora"));
    s.WriteInteger(QStringLiteral("Session\\MediaSource1\\BroadcastSettings\\BrodcastPort"), 8080);
    s.WriteFloat(QStringLiteral("Session\\MediaSource1\\BroadcastSettings\\FrameRate"), 25.0);
    s.WriteString(QStringLiteral("Session\\MediaSource1\\BroadcastSettings\\Copyright"), QString());
    s.WriteInteger(QStringLiteral("Session\\MediaSourceCount"), 1);
  }

  QTemporaryDir dir_;
  RegistryConfigStore store_{dir_.filePath(QStringLiteral("registry.sqlite"))};
  // Passed to every export and import in a test. Between calls it has no file name and is
  // read-only, as the first test checks.
  XmlFileConfigStore sessionFile_;
};

TEST_F(SessionFileTest, ExportIsByteExact) {
  WriteOneCaptureSource(store_);
  ExportSession(store_, sessionFile_, Path("one.vsn"));
  EXPECT_EQ(ReadAll(Path("one.vsn")), ReadAll(kGolden));
  EXPECT_TRUE(sessionFile_.FileName().isEmpty());
  EXPECT_TRUE(sessionFile_.ReadOnly());
}

TEST_F(SessionFileTest, ImportRestoresValuesWithTheirTypes) {
  // Belongs to a source that the golden file does not have, so it must be gone after the import.
  store_.WriteInteger(QStringLiteral("Session\\MediaSource2\\MediaSourceType"), 1);
  EXPECT_EQ(ImportSession(store_, sessionFile_, kGolden), 1);

  QTemporaryDir other;
  RegistryConfigStore expected(other.filePath(QStringLiteral("r.sqlite")));
  WriteOneCaptureSource(expected);
  const QStringList paths = store_.ListValues(QStringLiteral("Session"));
  // Equal sizes, together with the loop finding every expected path, show that nothing extra was
  // imported.
  EXPECT_EQ(paths.size(), expected.ListValues(QStringLiteral("Session")).size());
  for (const QString& p : expected.ListValues(QStringLiteral("Session"))) {
    SCOPED_TRACE(p.toStdString());
    // The default tells the types apart. BrodcastPort is an integer, so both stores answer
    // "number"; had it come back as the text "8080", the two sides would differ.
    EXPECT_EQ(store_.ReadString(p, QStringLiteral("number")), expected.ReadString(p, QStringLiteral("number")));
    EXPECT_EQ(store_.ReadInteger(p, -5), expected.ReadInteger(p, -5));
  }
  EXPECT_EQ(store_.ReadInteger(QStringLiteral("Session\\MediaSource2\\MediaSourceType"), -1), -1)
      << "the previous session is replaced";
  EXPECT_EQ(store_.ReadInteger(QStringLiteral("Country"), 0), 49) << "root values stay";

  // What was imported exports to the same bytes.
  ExportSession(store_, sessionFile_, Path("again.vsn"));
  EXPECT_EQ(ReadAll(Path("again.vsn")), ReadAll(kGolden));
}

// This one text does not survive a round trip. It is saved under the _DWORD suffix, which marks
// numbers, so the import stores an integer and the original text is gone.
TEST_F(SessionFileTest, TextDefvalueComesBackAsTheNumberMinus1001) {
  store_.WriteString(QStringLiteral("Session\\MediaSource1\\Settings\\DeviceName"), QStringLiteral("DEFVALUE"));
  ExportSession(store_, sessionFile_, Path("d.vsn"));
  EXPECT_TRUE(ReadAll(Path("d.vsn")).contains("<DeviceName_DWORD>-1001</DeviceName_DWORD>"));
  ImportSession(store_, sessionFile_, Path("d.vsn"));
  EXPECT_EQ(store_.ReadInteger(QStringLiteral("Session\\MediaSource1\\Settings\\DeviceName"), 0), -1001);
}

TEST_F(SessionFileTest, CountIsLimitedToTwoAndAnEmptySessionLoadsNothing) {
  // loaded is what ImportSession returns, stored is the count found in the store afterwards. A
  // count of 5 is cut to 2 in both places. A malformed count loads nothing and is stored as -1,
  // and with no count at all the read falls back to its own default, -7.
  const struct {
    const char* body;
    int loaded;
    int stored;
  } rows[] = {
      {"<MediaSourceCount_DWORD>5</MediaSourceCount_DWORD>", 2, 2},
      {"<MediaSourceCount_DWORD>0</MediaSourceCount_DWORD>", 0, 0},
      {"<MediaSourceCount_DWORD>x</MediaSourceCount_DWORD>", 0, -1},
      {"<MediaSource3><MediaSourceType_DWORD>1</MediaSourceType_DWORD></MediaSource3>", 0, -7},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.body);
    WriteAll(Path("c.vsn"), QByteArray("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Configuration><Session>") +
                                row.body + "</Session></Configuration>\r\n");
    EXPECT_EQ(ImportSession(store_, sessionFile_, Path("c.vsn")), row.loaded);
    EXPECT_EQ(store_.ReadInteger(QStringLiteral("Session\\MediaSourceCount"), -7), row.stored);
  }
  // Values of sources above the count stay for the next export.
  EXPECT_EQ(store_.ReadInteger(QStringLiteral("Session\\MediaSource3\\MediaSourceType"), 0), 1);
}

TEST_F(SessionFileTest, SpecialCharactersReadBackExactly) {
  // Mixes characters that XML reserves, one that ISO-8859-1 can hold, one that it cannot, and a
  // literal "&amp;" that must come back as those five characters, not as a bare "&".
  const QString title = QStringLiteral("Tom & Jerry <live> \u00fc\u20ac \"q\" 'a' &amp;");
  store_.WriteString(QStringLiteral("Session\\MediaSource1\\BroadcastSettings\\Title"), title);
  ExportSession(store_, sessionFile_, Path("s.vsn"));
  const QByteArray bytes = ReadAll(Path("s.vsn"));
  // The u-umlaut is the single byte FC in ISO-8859-1. The euro sign has no byte there and becomes
  // a numeric reference. A ">" needs no escaping in text and stays as it is.
  EXPECT_TRUE(bytes.contains("Tom &amp; Jerry &lt;live> \xfc&#8364;")) << bytes.constData();
  store_.DeleteSubTree(QStringLiteral("Session"));
  ImportSession(store_, sessionFile_, Path("s.vsn"));
  EXPECT_EQ(store_.ReadString(QStringLiteral("Session\\MediaSource1\\BroadcastSettings\\Title"), QString()), title);

  // Files written without escaping keep a bare "&" as it stands.
  WriteAll(Path("old.vsn"),
           "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Configuration>\r\n  <Session>\r\n"
           "    <Title>Tom & Jerry \xe9t\xe9 >></Title>\r\n  </Session>\r\n</Configuration>\r\n");
  ImportSession(store_, sessionFile_, Path("old.vsn"));
  EXPECT_EQ(store_.ReadString(QStringLiteral("Session\\Title"), QString()), QStringLiteral("Tom & Jerry \u00e9t\u00e9 >>"));
}

// Values that a save once changed: a U+FEFF character (read as a byte-order
// mark), and words in a value that looked like an encoding declaration.
TEST_F(SessionFileTest, ValuesThatLookLikeEncodingMarksSaveAndLoadExactly) {
  // The first two begin with U+FEFF, which ISO-8859-1 cannot hold directly. The third ends in an
  // accented letter, which would be misread if the words before it were taken for the file's
  // encoding.
  const QString values[] = {
      QStringLiteral("\ufeff"),
      QStringLiteral("\ufeffleading mark"),
      QStringLiteral("encoding=\"utf-8\" caf\u00e9"),
  };
  for (const QString& value : values) {
    SCOPED_TRACE(value.toStdString());
    store_.WriteString(QStringLiteral("Session\\Title"), value);
    ExportSession(store_, sessionFile_, Path("m.vsn"));
    store_.DeleteSubTree(QStringLiteral("Session"));
    ImportSession(store_, sessionFile_, Path("m.vsn"));
    EXPECT_EQ(store_.ReadString(QStringLiteral("Session\\Title"), QString()), value);
  }
}

// A run of bare "&" once made reading quadratic: a file of the largest size
// allowed took most of an hour.
TEST_F(SessionFileTest, BareAmpersandsReadInLinearTime) {
  // The markup around the run takes 65 bytes, so the file stays 35 bytes below the limit and is
  // not refused for its size.
  const QByteArray run(kMaxSessionFileBytes - 100, '&');
  WriteAll(Path("amp.vsn"), "<Configuration><Session><Title>" + run + "</Title></Session></Configuration>");
  QElapsedTimer timer;
  timer.start();
  ImportSession(store_, sessionFile_, Path("amp.vsn"));
  // Milliseconds. The limit is generous so that a slow machine passes, while a quadratic reader
  // would still exceed it by far.
  EXPECT_LT(timer.elapsed(), 20000);
  // Each bare "&" must yield exactly one character, so none may be lost or expanded.
  EXPECT_EQ(store_.ReadString(QStringLiteral("Session\\Title"), QString()).size(), run.size());
}

TEST_F(SessionFileTest, BadFilesFailBeforeTheStoreIsTouched) {
  WriteOneCaptureSource(store_);
  // Well formed and with a Session, so its size of just over 9 MiB is all that sets it apart from
  // a file that loads.
  const QByteArray huge = "<Configuration><Session><A>" + QByteArray(9 * 1024 * 1024, 'x') + "</A></Session></Configuration>";
  // Covers text that is not XML, a Session left unclosed, a document without a Session, control
  // bytes, excessive size, a name that cannot be saved again and an empty file. The control-byte
  // case passes its length because the data contains a zero byte, where a plain C string would
  // end.
  const QByteArray cases[] = {
      "this is not xml at all",
      "<?xml version=\"1.0\"?>\r\n<Configuration><Session><A>1</A></Configuration>",
      "<?xml version=\"1.0\"?>\r\n<Configuration><Other><A>1</A></Other></Configuration>",
      QByteArray("<Configuration><Session>\0\1\2</Session></Configuration>", 48),
      huge,
      // A name the ISO-8859-1 file could not hold when saved again.
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><Configuration><Session><\xd0\x98>1</\xd0\x98></Session></Configuration>",
      "",
  };
  for (const QByteArray& bytes : cases) {
    SCOPED_TRACE(bytes.left(60).constData());
    WriteAll(Path("bad.vsn"), bytes);
    EXPECT_THROW(ImportSession(store_, sessionFile_, Path("bad.vsn")), ConfigStoreError);
    // The old session must still be there, so an import has to accept the whole file before it
    // deletes anything.
    EXPECT_EQ(store_.ReadInteger(QStringLiteral("Session\\MediaSource1\\BroadcastSettings\\BrodcastPort"), 0), 8080);
    // The XML store must let go of the file after a failure too, or the next import in this loop
    // would start from the wrong state.
    EXPECT_TRUE(sessionFile_.FileName().isEmpty());
  }
  EXPECT_THROW(ImportSession(store_, sessionFile_, Path("missing.vsn")), ConfigStoreError);
}

TEST_F(SessionFileTest, SavingOverAFileReplacesItsSessionAndKeepsTheRest) {
  WriteAll(Path("x.vsn"),
           "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Configuration>\r\n  <Notes>\r\n"
           "    <Text>keep me</Text>\r\n  </Notes>\r\n  <Session>\r\n    <MediaSource2>\r\n"
           "      <MediaSourceType_DWORD>1</MediaSourceType_DWORD>\r\n    </MediaSource2>\r\n  </Session>\r\n"
           "</Configuration>\r\n");
  WriteOneCaptureSource(store_);
  ExportSession(store_, sessionFile_, Path("x.vsn"));
  const QByteArray bytes = ReadAll(Path("x.vsn"));
  EXPECT_TRUE(bytes.contains("<Text>keep me</Text>"));
  // The old Session is replaced, not merged: MediaSource2 is not in the store, so it must vanish
  // from the file, while Notes outside Session stays.
  EXPECT_FALSE(bytes.contains("MediaSource2"));
  EXPECT_TRUE(bytes.contains("<BrodcastPort_DWORD>8080</BrodcastPort_DWORD>"));
}

TEST_F(SessionFileTest, FailedSaveLeavesTheOldFileWhole) {
  WriteOneCaptureSource(store_);
  ExportSession(store_, sessionFile_, Path("keep.vsn"));
  const QByteArray before = ReadAll(Path("keep.vsn"));
  // Makes the store differ from the saved file, so a save that went through by mistake would
  // change the bytes.
  store_.WriteInteger(QStringLiteral("Session\\MediaSourceCount"), 2);

  // Takes away the right to write to the file itself. The folder stays writable, so replacing the
  // file by a rename could still succeed unless the save respects the file's own permissions.
  QFile::setPermissions(Path("keep.vsn"), QFile::ReadOwner | QFile::ReadGroup);
  EXPECT_THROW(ExportSession(store_, sessionFile_, Path("keep.vsn")), ConfigStoreError);
  EXPECT_EQ(ReadAll(Path("keep.vsn")), before);

  // A save keeps what lies outside Session, so it has to read the existing file first. When that
  // cannot be parsed, the save fails instead of overwriting it.
  WriteAll(Path("broken.vsn"), "<Configuration><Session>");
  EXPECT_THROW(ExportSession(store_, sessionFile_, Path("broken.vsn")), ConfigStoreError);
  EXPECT_EQ(ReadAll(Path("broken.vsn")), QByteArray("<Configuration><Session>"));

  WriteAll(Path("plainfile"), "x");
  // A path below an ordinary file can never be created, so this stands for a target folder that
  // cannot be made.
  EXPECT_THROW(ExportSession(store_, sessionFile_, Path("plainfile") + QStringLiteral("/sub/s.vsn")), ConfigStoreError);
}

TEST_F(SessionFileTest, EmptySessionSavesAndLoads) {
  // The store holds only Country here, and a missing Session is still written as an empty element
  // that can be loaded again.
  ExportSession(store_, sessionFile_, Path("empty.vsn"));
  EXPECT_TRUE(ReadAll(Path("empty.vsn")).contains("<Session/>"));
  EXPECT_EQ(ImportSession(store_, sessionFile_, Path("empty.vsn")), 0);
}

// A relay password or an RTMP stream key never travels in a session file:
// not one an older version left below "Session", not one typed into a file;
// and loading a session leaves the secrets, which live outside "Session",
// as they were.
TEST_F(SessionFileTest, SecretsNeverTravelInASessionFile) {
  struct Case {
    const char* folder;  // below the source's key
    const char* secret;  // the value's name there and below the secrets key
    const char* account;
  };
  // The account is the last part of the secret's path. Its forward slashes do not split it, since
  // paths are divided at backslashes.
  const Case cases[] = {{"Relay", "Password", "source@relay.example:8000/a.webm"},
                        {"Rtmp", "StreamKey", "rtmp://live.example/app"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    WriteOneCaptureSource(store_);
    const QString folder = QStringLiteral("Session\\MediaSource1\\") + c.folder;
    const QString legacy = folder + QLatin1Char('\\') + c.secret;
    const QString secret =
        keys::SecretsKey(1) + QLatin1Char('\\') + c.folder + QLatin1Char('\\') + c.secret + QLatin1Char('\\') + c.account;
    store_.WriteString(folder + QStringLiteral("\\Server"), QStringLiteral("relay.example"));
    // Both secret values start with "s3cr3t", so the single search of the saved bytes below covers
    // this one inside Session and the one under the secrets key.
    store_.WriteString(legacy, QStringLiteral("s3cr3t-old"));
    store_.WriteString(secret, QStringLiteral("s3cr3t-kept"));
    ExportSession(store_, sessionFile_, Path("pushes.vsn"));
    QByteArray saved = ReadAll(Path("pushes.vsn"));
    // Shows that the folder itself was exported, so the absence of the secret is not just the
    // absence of its neighbours.
    EXPECT_TRUE(saved.contains("relay.example"));
    EXPECT_FALSE(saved.contains("s3cr3t")) << saved.constData();

    // Puts an element with the secret's name in front of Server, such as
    // <Password>typed</Password>, as if someone had edited the file by hand.
    saved.replace("<Server>", QStringLiteral("<%1>typed</%1>\r\n      <Server>").arg(c.secret).toUtf8());
    WriteAll(Path("typed.vsn"), saved);
    // The typed secret does not make the file invalid: the source still loads and only that value
    // is left out, so the read below gives "none".
    EXPECT_EQ(ImportSession(store_, sessionFile_, Path("typed.vsn")), 1);
    EXPECT_EQ(store_.ReadString(legacy, QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_EQ(store_.ReadString(secret, QString()), QStringLiteral("s3cr3t-kept"));
    EXPECT_EQ(store_.ReadString(folder + QStringLiteral("\\Server"), QString()), QStringLiteral("relay.example"));
  }
}

}  // namespace
}  // namespace vantora
