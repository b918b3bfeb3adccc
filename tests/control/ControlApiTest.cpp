/*
 * These tests start a ControlService inside the test process and send it HTTP requests over a real
 * socket, then compare the answers with what reached the session. A request goes from Call or
 * Exchange to the service, which acts on the session's source or on the hooks; both record what
 * they were asked, so a refused request can be shown to have done nothing. The fixture builds
 * store, session and service in that order and reads the token file after the service has started,
 * since that start creates it.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>

#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "config/RegistryConfigStore.h"
#include "control/ControlApi.h"
#include "control/ControlExchange.h"
#include "control/ControlHooks.h"
#include "control/ControlService.h"
#include "control/ControlToken.h"
#include "platform/control/HttpListener.h"
#include "session/RecordingSource.h"
#include "session/SourceSession.h"
#include "support/FreePort.h"

namespace vantora::test {
namespace {

// What the program around the session was asked to do.
class RecordingHooks final : public ControlHooks {
 public:
  // The flag is written as a number, so holding source 1 is recorded as "1 1" and releasing it as
  // "1 0".
  void BroadcastHeld(int n, bool held) override { holds << QStringLiteral("%1 %2").arg(n).arg(held); }
  // An empty optional means no error, so a load that reaches this hook is answered with 200.
  std::optional<QString> LoadSession(const QString& path) override {
    loads << path;
    return std::nullopt;
  }
  QStringList holds;
  QStringList loads;
};

// The control interface in this process on a session of one stand-in
// source, listening on a free port with its token in a settings folder of
// its own.
class ControlApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The program folder and the log are process-wide, so they are set before anything can log and
    // put back in TearDown.
    SetProgramFolder(dir_.path());
    SetLogEnabled(true);
    store_ = std::make_unique<RegistryConfigStore>(dir_.filePath(QStringLiteral("registry.sqlite")));
    // The factory ignores the source's number and makes a RecordingSource for any kind, which is
    // what lets Source() cast without a check.
    session_ = std::make_unique<SourceSession>(
        *store_, [](int, SourceKind kind) { return std::make_unique<RecordingSource>(kind); });
    ASSERT_TRUE(session_->Add(1));
    settings_ = dir_.filePath(QStringLiteral("settings"));
    service_ = std::make_unique<ControlService>(*session_, hooks_);
    // Start returns an error text, or nothing on success. The assertion has to stop the set-up
    // here, because the port and the token below depend on a running service.
    const std::optional<QString> error =
        service_->Start(ControlSetting{true, QStringLiteral("127.0.0.1"), FreePort()}, settings_);
    ASSERT_FALSE(error) << error->toStdString();
    port_ = service_->Port();
    QFile file(ControlToken::PathIn(settings_));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    token_ = file.readAll().trimmed();
  }
  void TearDown() override {
    // The service was given a reference to the session, and the session one to the store, so they
    // are taken down in the reverse order of their making.
    service_.reset();
    session_.reset();
    SetLogEnabled(false);
    SetProgramFolder(QString());
  }

  ControlReply Post(const QByteArray& path, const QByteArray& body) { return Call(port_, "POST", path, token_, body); }
  RecordingSource& Source() { return static_cast<RecordingSource&>(*session_->Source(1)); }

  // Declared first and so destroyed last: the store's database lies in this folder and must be
  // closed before the folder is removed.
  QTemporaryDir dir_;
  std::unique_ptr<RegistryConfigStore> store_;
  std::unique_ptr<SourceSession> session_;
  RecordingHooks hooks_;
  QString settings_;
  std::unique_ptr<ControlService> service_;
  int port_ = 0;
  QByteArray token_;
};

TEST_F(ControlApiTest, TheTokenIsMadeOnceOwnerOnlyAndNeverLogged) {
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(ControlToken::PathIn(settings_)).constData(), &info), 0);
  // The mask keeps the permission bits and drops the file type that st_mode also carries.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The token is text with two characters for each random byte.
  EXPECT_EQ(token_.size(), 2 * ControlToken::kRandomBytes);

  // A second start on the same folder keeps the token, and takes a file
  // others could read back to owner-only.
  ::chmod(QFile::encodeName(ControlToken::PathIn(settings_)).constData(), 0644);
  // The second service runs beside the first on a port of its own. That token_, read before this
  // start, opens it proves that the file was reused and not written anew.
  ControlService again(*session_, hooks_);
  ASSERT_FALSE(again.Start(ControlSetting{true, QStringLiteral("127.0.0.1"), FreePort()}, settings_));
  EXPECT_EQ(Call(again.Port(), "GET", "/status", token_).status, 200);
  ASSERT_EQ(::stat(QFile::encodeName(ControlToken::PathIn(settings_)).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A refused request is sent so that the log has a line about a client; without it, the check
  // that the token is absent could pass on an empty log.
  Call(port_, "GET", "/status", "wrong");
  QFile log(LogFilePath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray logged = log.readAll();
  EXPECT_TRUE(logged.contains("Control request from 127.0.0.1:")) << logged.constData();
  EXPECT_FALSE(logged.contains(token_));
}

TEST_F(ControlApiTest, WithoutTheRightTokenTheAnswerIs401AfterADelayAndNothingIsDone) {
  const QByteArray body;
  // In order: no header, an empty token, one character too few, one too many, another scheme, no
  // scheme, the token in the query, a wrong token with a valid body, and the token in capitals.
  // Cutting or adding a single character catches a comparison that stops at the shorter length.
  const QByteArray cases[] = {
      "POST /stop-all HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
      "POST /stop-all HTTP/1.1\r\nAuthorization: Bearer \r\nContent-Length: 0\r\n\r\n",
      "POST /stop-all HTTP/1.1\r\nAuthorization: Bearer " + token_.left(token_.size() - 1) + "\r\n\r\n",
      "POST /stop-all HTTP/1.1\r\nAuthorization: Bearer " + token_ + "0\r\n\r\n",
      "POST /stop-all HTTP/1.1\r\nAuthorization: Basic " + token_ + "\r\n\r\n",
      "POST /stop-all HTTP/1.1\r\nAuthorization: " + token_ + "\r\n\r\n",
      "POST /stop-all?token=" + token_ + " HTTP/1.1\r\n\r\n",
      "POST /session/load HTTP/1.1\r\nAuthorization: Bearer x\r\nContent-Length: 16\r\n\r\n{\"file\":\"a.vsn\"}",
      "GET /metrics HTTP/1.1\r\nAuthorization: Bearer " + token_.toUpper() + "\r\n\r\n",
  };
  for (const QByteArray& request : cases) {
    const ControlReply reply = Exchange(port_, request);
    EXPECT_EQ(reply.status, 401) << request.constData();
    // The 50 ms of slack allow for the client's clock and the service's timer not agreeing
    // exactly.
    EXPECT_GE(reply.ms, ControlApi::kRefusalDelayMs - 50) << request.constData();
    // Metric names start with this prefix, so finding it would mean the refused metrics request
    // was answered after all.
    EXPECT_FALSE(reply.body.contains("vantora_")) << request.constData();
  }
  EXPECT_TRUE(hooks_.holds.isEmpty());
  EXPECT_TRUE(hooks_.loads.isEmpty());
  EXPECT_EQ(Source().halts, 0);

  // The scheme's name is case-insensitive; the token is not.
  const ControlReply done = Exchange(port_, "POST /stop-all HTTP/1.1\r\nAuthorization: bearer " + token_ + "\r\n\r\n");
  EXPECT_EQ(done.status, 200);
  // The delay is for refusals; a request with the right token must not pay it.
  EXPECT_LT(done.ms, ControlApi::kRefusalDelayMs);
  // One stop gives one hold for source 1 and one halt. The counts being exactly one also shows
  // that none of the refused requests above was merely carried out late.
  EXPECT_EQ(hooks_.holds, QStringList{QStringLiteral("1 1")});
  EXPECT_EQ(Source().halts, 1);
}

TEST_F(ControlApiTest, MalformedOversizedAndUnknownInputIs400AndChangesNothing) {
  // This is 71680 bytes of file name, far past the 304 characters of longName, so a limit on the
  // body and a limit on the name are both tried. The deep body is well-formed JSON, 5000 arrays
  // inside one another, and tests nesting, not syntax.
  const QByteArray big(70 * 1024, 'a');
  const QByteArray longName = "{\"file\":\"" + QByteArray(300, 'a') + ".vsn\"}";
  const QByteArray deep = QByteArray(5000, '[') + QByteArray(5000, ']');
  struct Case {
    QByteArray method, path, body;
  };
  // The body with a NUL in the name is built with its length, 18, because a plain literal would be
  // cut at the NUL. Unknown keys are refused even beside a valid one, and paths are matched as
  // sent: neither "%31" nor ".." is resolved to reach an action.
  const Case bodies[] = {
      {"POST", "/session/load", "{\"file\":"},
      {"POST", "/session/load", "[\"a.vsn\"]"},
      {"POST", "/session/load", "\"a.vsn\""},
      {"POST", "/session/load", "42"},
      {"POST", "/session/load", "{\"file\":\"a.vsn\",\"start\":true}"},
      {"POST", "/session/load", "{\"path\":\"a.vsn\"}"},
      {"POST", "/session/load", "{\"file\":7}"},
      {"POST", "/session/load", "{\"file\":null}"},
      {"POST", "/session/load", "{\"file\":[\"a.vsn\"]}"},
      {"POST", "/session/load", "{\"file\":\"\"}"},
      {"POST", "/session/load", "{}"},
      {"POST", "/session/load", ""},
      {"POST", "/session/load", longName},
      {"POST", "/session/load", "{\"file\":\"" + big + "\"}"},
      {"POST", "/session/load", deep},
      {"POST", "/session/load", "{\"file\":\"\xff\xfe.vsn\"}"},
      {"POST", "/session/load", QByteArray("{\"file\":\"a\0b.vsn\"}", 18)},
      {"POST", "/sources/1/disconnect", "{}"},
      {"POST", "/sources/1/disconnect", "{\"address\":\"127.0.0.1:1\",\"all\":true}"},
      {"POST", "/sources/1/disconnect", "{\"address\":1}"},
      {"POST", "/sources/1/stop", "{\"force\":true}"},
      {"POST", "/sources/1/start", "{"},
      {"POST", "/stop-all", "{\"sources\":[1]}"},
      {"POST", "/stop-all", "null"},
      {"POST", "/sources/0/stop", ""},
      {"POST", "/sources/3/stop", ""},
      {"POST", "/sources/x/stop", ""},
      {"POST", "/sources/-1/stop", ""},
      {"POST", "/sources/1/../../stop-all", ""},
      {"POST", "/sources/%31/stop", ""},
      {"POST", "/stop-all/", ""},
      {"POST", "//stop-all", ""},
      {"POST", "/stop-all.json", ""},
      {"GET", "/" + QByteArray(300, 's'), ""},
      {"GET", "/" + QByteArray(9000, 's'), ""},
  };
  for (const Case& c : bodies) {
    // The right token is sent, so a 400 here is a verdict on the input and cannot be a refusal of
    // the client.
    const ControlReply reply = Call(port_, c.method, c.path, token_, c.body);
    EXPECT_EQ(reply.status, 400) << c.method.constData() << ' ' << c.path.left(80).constData() << ' '
                                 << c.body.left(80).constData() << " -> " << reply.body.constData();
    EXPECT_TRUE(reply.Json().contains(QStringLiteral("error"))) << reply.body.left(200).constData();
  }
  // These go out as raw bytes because Call would always build a proper head. Several have no
  // usable token and still expect 400, so the head is checked before the token. The twenty nines
  // do not fit in 64 bits, which catches a length that wraps around.
  const QByteArray heads[] = {
      "HELLO\r\n\r\n",
      "POST /stop-all\r\n\r\n",
      "POST /stop-all HTTP/2\r\n\r\n",
      "POST stop-all HTTP/1.1\r\n\r\n",
      "POST /stop-all HTTP/1.1\r\nAuthorization Bearer " + token_ + "\r\n\r\n",
      "POST /stop-all HTTP/1.1\r\nAuthorization: Bearer " + token_ + "\r\nContent-Length: -1\r\n\r\n",
      "POST /stop-all HTTP/1.1\r\nAuthorization: Bearer " + token_ + "\r\nContent-Length: 1e3\r\n\r\n",
      "POST /stop-all HTTP/1.1\r\nAuthorization: Bearer " + token_ + "\r\nContent-Length: 99999999999999999999\r\n\r\n",
      "POST /stop-all HTTP/1.1\r\nAuthorization: Bearer " + token_ + "\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
      "POST /stop-all HTTP/1.1\r\nX-" + QByteArray(9000, 'a') + ": 1\r\n\r\n",
  };
  for (const QByteArray& request : heads) {
    const ControlReply reply = Exchange(port_, request);
    EXPECT_EQ(reply.status, 400) << request.left(80).constData();
  }
  EXPECT_TRUE(hooks_.holds.isEmpty()) << hooks_.holds.join(u',').toStdString();
  EXPECT_TRUE(hooks_.loads.isEmpty());
  EXPECT_EQ(Source().halts, 0);
  // The service must still answer after everything above, not just have refused it.
  EXPECT_EQ(Call(port_, "GET", "/status", token_).status, 200);
}

// Random damage to good bodies, seeded so that a failure can be replayed:
// every answer is a refusal or a plain "not found", never a crash or an
// action.
TEST_F(ControlApiTest, DamagedBodiesAreRefused) {
  // The generator's numbers are used directly with a remainder, as the sequence of mt19937 is
  // fixed by the standard while the library's distributions are not.
  std::mt19937 random(20261217);
  const QByteArray goods[] = {"{\"file\":\"a.vsn\"}", "{\"address\":\"127.0.0.1:5000\"}"};
  const QByteArray paths[] = {"/session/load", "/sources/1/disconnect"};
  // The NUL in the middle is one of the characters to draw; taking 1 from the size removes just
  // the literal's own terminator.
  const char alphabet[] = "{}[]\":,\\ \x00\x7f\xc3\xff/.0aefilnrstu";
  for (int round = 0; round < 400; ++round) {
    const int which = round % 2;
    QByteArray body = goods[which];
    for (int edits = 1 + static_cast<int>(random() % 4); edits > 0; --edits) {
      // The position may equal the size, which lets an insertion append. It also keeps the divisor
      // at 1 or more once a truncation has emptied the body.
      const qsizetype at = static_cast<qsizetype>(random() % (body.size() + 1));
      const char c = alphabet[random() % (sizeof alphabet - 1)];
      switch (random() % 3) {
        case 0: body.insert(at, c); break;
        // At the very end there is no byte to replace, so this edit does nothing.
        case 1: if (at < body.size()) body[at] = c; break;
        default: body.truncate(at); break;
      }
    }
    const ControlReply reply = Call(port_, "POST", paths[which], token_, body);
    // A damaged name or address may still be well formed: it is then not
    // found (a stand-in source has no viewers to end).
    EXPECT_TRUE(reply.status == 400 || reply.status == 404 || reply.status == 409)
        << round << ' ' << body.toHex().constData() << " -> " << reply.status;
  }
  // No session file exists in this test, so even a body whose edits happen to leave it intact
  // cannot load anything.
  EXPECT_TRUE(hooks_.loads.isEmpty());
  EXPECT_EQ(Call(port_, "GET", "/status", token_).status, 200);
}

TEST_F(ControlApiTest, SessionsLoadOnlyFromTheSessionsFolder) {
  const QString sessions = QDir(settings_).filePath(QStringLiteral("sessions"));
  QDir().mkpath(sessions + QStringLiteral("/sub"));
  const QString outside = dir_.filePath(QStringLiteral("outside.vsn"));
  // The files are empty: the hook records the path without opening it, so only their place
  // matters.
  for (const QString& path : {sessions + QStringLiteral("/good.vsn"), sessions + QStringLiteral("/sub/inner.vsn"), outside}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // Both links lie inside the sessions folder but lead out of it, one straight to a file and one
  // through a folder. A check on the text of the path would let them pass; the path has to be
  // resolved first.
  ASSERT_TRUE(QFile::link(outside, sessions + QStringLiteral("/link.vsn")));
  ASSERT_TRUE(QFile::link(dir_.path(), sessions + QStringLiteral("/dir")));

  struct Case {
    QByteArray file;
    int status;
  };
  // A name that leads out of the folder gives 400, and one that stays inside but is no file gives
  // 404, as "missing.vsn" and the folder "sub" do. "sub/../good.vsn" is allowed, since it ends
  // inside.
  const Case cases[] = {
      {"good.vsn", 200},
      {"sub/inner.vsn", 200},
      {"sub/../good.vsn", 200},
      {"../outside.vsn", 400},
      {outside.toUtf8(), 400},
      {"sub/../../outside.vsn", 400},
      {"..\\\\outside.vsn", 400},
      {"link.vsn", 400},
      {"dir/outside.vsn", 400},
      {"..", 400},
      {"missing.vsn", 404},
      {"sub", 404},
  };
  for (const Case& c : cases) {
    // The name goes into the JSON unescaped, so the four backslashes in the table are two on the
    // wire and one after parsing.
    const ControlReply reply = Post("/session/load", "{\"file\":\"" + c.file + "\"}");
    EXPECT_EQ(reply.status, c.status) << c.file.constData() << " -> " << reply.body.constData();
  }
  // The hook is given the resolved path, so the expected one is resolved too, in case the
  // temporary folder is itself reached through a link.
  const QString folder = QFileInfo(sessions).canonicalFilePath();
  // Three loads for the three answers of 200; the last is "sub/../good.vsn" reduced to the same
  // path as the first.
  EXPECT_EQ(hooks_.loads, (QStringList{folder + QStringLiteral("/good.vsn"), folder + QStringLiteral("/sub/inner.vsn"),
                                       folder + QStringLiteral("/good.vsn")}));
}

}  // namespace
}  // namespace vantora::test
