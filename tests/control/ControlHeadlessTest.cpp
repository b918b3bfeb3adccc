/*
 * These tests run the built program as a separate process and check its control interface from
 * outside, with HTTP requests, the program's own ctl command, ffprobe and a metrics parser.
 * ControlledRun starts the process and holds its folders, port and token; Ready must succeed
 * before any request, because it waits for the broadcast and then reads the token. What the
 * interface reports is compared with what a player at the stream's port really gets. Effects in
 * the other process come with a delay, so many checks poll through WaitFor.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include "app/HeadlessCopy.h"
#include "config/RegistryConfigStore.h"
#include "control/ControlApi.h"
#include "settings/ControlSetting.h"
#include "control/ControlExchange.h"
#include "support/FreePort.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

// The real program without a window on a session of its own, with its
// control interface on a free port of this machine.
class ControlledRun {
 public:
  ControlledRun(const QTemporaryDir& dir, int streamPort)
      : store_(dir.filePath(QStringLiteral("store"))),
        runtime_(dir.filePath(QStringLiteral("run"))),
        controlPort_(FreePort()),
        copy_(dir, store_, WriteSession(dir, QStringLiteral("s"), streamPort, 5), QStringLiteral(VANTORA_EXE),
              {QStringLiteral("--control"), QStringLiteral("127.0.0.1:%1").arg(controlPort_)}) {}

  // Broadcasting, and the control interface answers.
  bool Ready() {
    // Both lines are awaited since the tests need the stream and the interface. The token file is
    // read after them, when the interface is known to be up.
    if (!copy_.WaitForOutput("is broadcasting: http://127.0.0.1:") ||
        !copy_.WaitForOutput("Control interface: http://127.0.0.1:"))
      return false;
    QFile file(QDir(store_).filePath(QStringLiteral("control-token")));
    if (!file.open(QIODevice::ReadOnly)) return false;
    token_ = file.readAll().trimmed();
    return true;
  }
  ControlReply Get(const QByteArray& path) { return Call(controlPort_, "GET", path, token_); }
  ControlReply Post(const QByteArray& path, const QByteArray& body = {}) {
    return Call(controlPort_, "POST", path, token_, body);
  }
  // An answer without sources gives an empty object, not a crash: a state then reads as an empty
  // string and a port as 0, so the caller's comparison fails.
  QJsonObject Source1() { return Get("/status").Json().value(QStringLiteral("sources")).toArray().at(0).toObject(); }
  QJsonArray Viewers() { return Get("/sources/1/viewers").Json().value(QStringLiteral("viewers")).toArray(); }

  // `vantora ctl` with these arguments on this run's settings folder and
  // runtime folder, told the address unless `findIt`: its exit code and what
  // it printed.
  std::pair<int, QByteArray> Ctl(const QStringList& arguments, bool findIt = false) {
    QProcess ctl;
    // The client inherits the system environment and has two folders replaced, so it finds this
    // run's token and address record and not those of a program the user may have running.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VANTORA_CONFIG_DIR"), store_);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_);
    ctl.setProcessEnvironment(env);
    // Error messages are merged into the output, so a test finds them in the same text as normal
    // answers.
    ctl.setProcessChannelMode(QProcess::MergedChannels);
    QStringList address{QStringLiteral("--control"), QStringLiteral("127.0.0.1:%1").arg(controlPort_)};
    if (findIt) address.clear();
    ctl.start(QStringLiteral(VANTORA_EXE), QStringList{QStringLiteral("ctl")} + address + arguments);
    // An exit code of -1 stands for a client that did not finish in 20 seconds, and matches none
    // of the codes the tests expect.
    if (!ctl.waitForFinished(20000)) return {-1, ctl.readAll()};
    return {ctl.exitCode(), ctl.readAll()};
  }

  QString Store() const { return store_; }
  int ControlPort() const { return controlPort_; }
  QByteArray Token() const { return token_; }
  HeadlessCopy& Copy() { return copy_; }

 private:
  QString store_;
  QString runtime_;  // as HeadlessCopy makes it
  // The port and the folders are declared before copy_ because its constructor arguments use them,
  // and members are initialised in the order of declaration.
  int controlPort_;
  HeadlessCopy copy_;
  QByteArray token_;
};

// What ffprobe finds at the port: its streams' codecs, empty when it finds
// no stream there.
QByteArray Probe(int port) {
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"),
              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
               QStringLiteral("stream=codec_name"), QStringLiteral("-of"), QStringLiteral("compact"),
               QStringLiteral("http://127.0.0.1:%1/").arg(port)});
  if (!probe.waitForFinished(30000)) {
    // The killed process is waited for, so that it is not still running when its QProcess is
    // destroyed.
    probe.kill();
    probe.waitForFinished();
    return {};
  }
  // A failed probe and a port without a stream both give an empty result, which is how the tests
  // recognise a stopped source.
  return probe.exitCode() == 0 ? probe.readAllStandardOutput() : QByteArray();
}

// The samples of a metrics text as the Prometheus client's parser reads
// them ("name{label=value,...}" to value); empty when it refuses the text.
std::map<QByteArray, double> ParsedMetrics(const QByteArray& text) {
  QProcess parser;
  // Debian's own interpreter, which has python3-prometheus-client.
  parser.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VANTORA_PARSE_METRICS)});
  parser.write(text);
  // The end of input tells the parser that the text is complete; with the channel left open, it
  // could wait for more until the timeout.
  parser.closeWriteChannel();
  std::map<QByteArray, double> samples;
  if (!parser.waitForFinished(20000) || parser.exitCode() != 0) {
    // ADD_FAILURE is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a map.
    ADD_FAILURE() << parser.readAllStandardError().constData() << "(is python3-prometheus-client installed?)";
    return samples;
  }
  for (const QByteArray& line : parser.readAllStandardOutput().split('\n')) {
    // The value follows the last space, as a label's value may contain spaces itself. The empty
    // piece after the final line break has no space and is skipped.
    const qsizetype space = line.lastIndexOf(' ');
    if (space > 0) samples[line.left(space)] = line.mid(space + 1).toDouble();
  }
  return samples;
}

// A player on the stream's port that keeps reading what it is sent.
class Player {
 public:
  explicit Player(int port) {
    // Reading all the time keeps the connection moving; a player that left the data lying would
    // fill its buffers and look stalled to the program.
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { received_ += socket_.readAll().size(); });
    socket_.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    socket_.write("GET / HTTP/1.0\r\nUser-Agent: VLC/3.0.18 LibVLC/3.0.18\r\n\r\n");
  }
  // The socket's own end of the connection, which is the address the program sees and lists for
  // this viewer.
  QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(socket_.localPort()); }
  bool Connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  qint64 Received() const { return received_; }

 private:
  QTcpSocket socket_;
  qint64 received_ = 0;
};

TEST(ControlHeadless, StatusViewersAndMetricsFollowTheBroadcast) {
  QTemporaryDir dir;
  const int port = FreePort();
  ControlledRun run(dir, port);
  ASSERT_TRUE(run.Ready()) << run.Copy().Output().constData();

  QJsonObject source = run.Source1();
  EXPECT_EQ(source.value(QStringLiteral("state")).toString(), QStringLiteral("on"));
  EXPECT_EQ(source.value(QStringLiteral("kind")).toString(), QStringLiteral("media file"));
  EXPECT_EQ(source.value(QStringLiteral("input")).toString(), dir.filePath(QStringLiteral("s.mkv")));
  EXPECT_EQ(source.value(QStringLiteral("port")).toInt(), port);
  EXPECT_EQ(source.value(QStringLiteral("clientLimit")).toInt(), 5);
  // The input rate needs some running time before it rises above zero, so it is polled.
  EXPECT_TRUE(WaitFor([&] { return run.Source1().value(QStringLiteral("bitrateIn")).toDouble() > 0; },
                      std::chrono::seconds(15)));
  EXPECT_GT(run.Source1().value(QStringLiteral("encodedBuffers")).toInteger(), 0);
  // The default of -1 makes a missing field fail, while a true count of 0 passes.
  EXPECT_GE(run.Source1().value(QStringLiteral("droppedFrames")).toInteger(-1), 0);

  // A missing gauge gives -1, so it cannot be taken for a gauge that shows no viewers.
  const auto viewerGauge = [&] {
    const auto samples = ParsedMetrics(run.Get("/metrics").body);
    const auto it = samples.find("vantora_viewers{protocol=HTTP,source=1}");
    return it == samples.end() ? -1.0 : it->second;
  };
  EXPECT_EQ(viewerGauge(), 0.0);

  Player first(port), second(port);
  // The viewer list and the gauge are awaited separately, because neither is assumed to change at
  // the same moment as the other.
  ASSERT_TRUE(WaitFor([&] { return run.Viewers().size() == 2; }, std::chrono::seconds(15)));
  ASSERT_TRUE(WaitFor([&] { return viewerGauge() == 2.0; }, std::chrono::seconds(10)));
  QJsonObject listed;
  // The entry is looked up by address, since the order in which the two players are listed is not
  // fixed.
  for (const QJsonValue& v : run.Viewers())
    if (v.toObject().value(QStringLiteral("address")).toString() == first.Address()) listed = v.toObject();
  EXPECT_EQ(listed.value(QStringLiteral("protocol")).toString(), QStringLiteral("HTTP")) << first.Address().toStdString();
  EXPECT_EQ(listed.value(QStringLiteral("player")).toString(), QStringLiteral("VLC/3.0.18 LibVLC/3.0.18"));
  EXPECT_FALSE(listed.value(QStringLiteral("since")).toString().isEmpty());

  const ControlReply ended =
      run.Post("/sources/1/disconnect", "{\"address\":\"" + first.Address().toLatin1() + "\"}");
  EXPECT_EQ(ended.status, 200) << ended.body.constData();
  // The disconnect must be seen from three sides: the player's socket closes, the list shrinks to
  // the second player, and the gauge falls to 1.
  EXPECT_TRUE(WaitFor([&] { return !first.Connected(); }, std::chrono::seconds(10)));
  ASSERT_TRUE(WaitFor([&] { return run.Viewers().size() == 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(run.Viewers().at(0).toObject().value(QStringLiteral("address")).toString(), second.Address());
  EXPECT_TRUE(WaitFor([&] { return viewerGauge() == 1.0; }, std::chrono::seconds(10)));
  EXPECT_TRUE(second.Connected());
  // The same address a second time finds no viewer and gives 404, so ending a viewer is not
  // silently repeatable.
  EXPECT_EQ(run.Post("/sources/1/disconnect", "{\"address\":\"" + first.Address().toLatin1() + "\"}").status, 404);

  const auto samples = ParsedMetrics(run.Get("/metrics").body);
  // These must have grown above zero after a broadcast with viewers. The three counters below may
  // rightly be zero, so their presence alone is checked.
  for (const char* name : {"vantora_stream_bytes_total{source=1}", "vantora_sent_bytes_total{source=1}",
                           "vantora_encoded_buffers_total{source=1}", "process_cpu_seconds_total{}",
                           "process_resident_memory_bytes{}"})
    EXPECT_GT(samples.count(name) ? samples.at(name) : 0.0, 0.0) << name;
  EXPECT_EQ(samples.count("vantora_stalls_total{source=1}"), 1u);
  EXPECT_EQ(samples.count("vantora_dropped_frames_total{source=1}"), 1u);
  EXPECT_EQ(samples.count("vantora_restarts_total{source=1}"), 1u);
}

TEST(ControlHeadless, StopAndStartChangeWhatAPlayerGetsAndAWrongTokenChangesNothing) {
  QTemporaryDir dir;
  const int port = FreePort();
  ControlledRun run(dir, port);
  ASSERT_TRUE(run.Ready()) << run.Copy().Output().constData();

  // No token, a wrong one, and the right one with a character added, which a comparison of just
  // the beginning would accept.
  for (const QByteArray& token : {QByteArray(), QByteArray("0123456789abcdef0123456789abcdef"), run.Token() + 'x'}) {
    const ControlReply refused = Call(run.ControlPort(), "POST", "/sources/1/stop", token);
    EXPECT_EQ(refused.status, 401);
    EXPECT_GE(refused.ms, ControlApi::kRefusalDelayMs - 50);
  }
  // The stream itself is probed as well, so a source that stopped while still reporting "on" would
  // be noticed.
  EXPECT_TRUE(Probe(port).contains("codec_name=wmv2"));
  EXPECT_EQ(run.Source1().value(QStringLiteral("state")).toString(), QStringLiteral("on"));

  // The pair is declared once here and refilled through std::tie by the later commands.
  auto [code, out] = run.Ctl({QStringLiteral("status")});
  EXPECT_EQ(code, 0) << out.constData();
  EXPECT_TRUE(out.contains("Media Source 1 (media file, " + dir.filePath(QStringLiteral("s.mkv")).toUtf8() +
                           "): on, port " + QByteArray::number(port)))
      << out.constData();

  std::tie(code, out) = run.Ctl({QStringLiteral("stop"), QStringLiteral("1")});
  EXPECT_EQ(code, 0) << out.constData();
  EXPECT_EQ(out.trimmed(), "off");
  EXPECT_TRUE(Probe(port).isEmpty());
  // Stopped by the operator, it stays off: the run does not start it again.
  EXPECT_FALSE(run.Copy().WaitForOutput("broadcasts again", std::chrono::seconds(3)));
  EXPECT_EQ(run.Source1().value(QStringLiteral("state")).toString(), QStringLiteral("off"));
  EXPECT_TRUE(Probe(port).isEmpty());

  std::tie(code, out) = run.Ctl({QStringLiteral("start"), QStringLiteral("1")});
  EXPECT_EQ(code, 0) << out.constData();
  EXPECT_EQ(out.trimmed(), "on");
  EXPECT_TRUE(Probe(port).contains("codec_name=wmv2"));

  // Paused by the operator, it stays paused until resumed.
  EXPECT_EQ(run.Post("/sources/1/pause").status, 200);
  const auto state = [&] { return run.Source1().value(QStringLiteral("state")).toString(); };
  // WaitFor returns true as soon as the state is no longer "paused", so a false result means it
  // held for the full three seconds.
  EXPECT_FALSE(WaitFor([&] { return state() != QStringLiteral("paused"); }, std::chrono::seconds(3))) << state().toStdString();
  EXPECT_EQ(run.Post("/sources/1/resume").status, 200);
  EXPECT_EQ(state(), QStringLiteral("on"));
  // The source is on again, so there is nothing to resume and the answer is 409, a conflict with
  // its state.
  EXPECT_EQ(run.Post("/sources/1/resume").status, 409);

  std::tie(code, out) = run.Ctl({QStringLiteral("viewers"), QStringLiteral("1")});
  EXPECT_EQ(code, 0) << out.constData();
  EXPECT_EQ(out.trimmed(), "No viewer.");
  std::tie(code, out) = run.Ctl({QStringLiteral("stop"), QStringLiteral("2")});
  // An exit code of 1 reports a request that was refused or could not be made; a command with its
  // argument missing, as below, gives 2.
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(out.contains("there is no media source 2 (404)")) << out.constData();
  std::tie(code, out) = run.Ctl({QStringLiteral("stop")});
  EXPECT_EQ(code, 2);

  // Without the token file the client has nothing to offer.
  QFile::rename(QDir(run.Store()).filePath(QStringLiteral("control-token")),
                QDir(run.Store()).filePath(QStringLiteral("kept")));
  std::tie(code, out) = run.Ctl({QStringLiteral("stop"), QStringLiteral("1")});
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(out.contains("no control token in")) << out.constData();
  // The token file has been renamed, yet this request is still accepted: the run kept the token
  // from Ready, and the program goes on honouring it without the file. It also shows that the stop
  // did not get through.
  EXPECT_EQ(run.Source1().value(QStringLiteral("state")).toString(), QStringLiteral("on"));
}

// Started with --control on an address of its own, not the stored one, the
// program is still found by `vantora ctl` without --control: through the
// address it records in the runtime folder (never its token), gone when it
// ends. A record left by a killed program is passed over for the stored
// address, which reaches nothing here.
TEST(ControlHeadless, CtlFindsTheRunningProgramsAddressAndPassesOverAGoneOne) {
  QTemporaryDir dir;
  const QString store = dir.filePath(QStringLiteral("store"));
  const int storedPort = FreePort();
  {
    // The store lives in a block of its own so that it is closed before the program opens the same
    // database.
    RegistryConfigStore settings(QDir(store).filePath(QStringLiteral("registry.sqlite")));
    WriteControlSetting(settings, {false, QStringLiteral("127.0.0.1"), storedPort});
  }
  const QDir runtime(dir.filePath(QStringLiteral("run")));
  // The folder is listed anew at each call, so the same name serves before and after the program
  // ends.
  const auto records = [&] { return runtime.entryList({QStringLiteral("keldor-vantora-control-*")}, QDir::Files); };

  auto run = std::make_unique<ControlledRun>(dir, FreePort());
  ASSERT_TRUE(run->Ready()) << run->Copy().Output().constData();
  // With equal ports, the client could succeed through the stored address and the test would prove
  // nothing about the record.
  ASSERT_NE(run->ControlPort(), storedPort);
  auto [code, out] = run->Ctl({QStringLiteral("status")}, true);
  EXPECT_EQ(code, 0) << out.constData();
  EXPECT_TRUE(out.contains("Media Source 1 (media file")) << out.constData();
  // Asserted and not merely expected, because front() below needs an entry.
  ASSERT_EQ(records().size(), 1);
  QFile record(runtime.filePath(records().front()));
  ASSERT_TRUE(record.open(QIODevice::ReadOnly));
  const QByteArray recorded = record.readAll();
  // The record is two lines, the address and the process id, compared in full so that nothing else
  // can slip into it.
  EXPECT_EQ(recorded, "127.0.0.1:" + QByteArray::number(run->ControlPort()) + '\n' +
                          QByteArray::number(run->Copy().Process().processId()) + '\n');
  EXPECT_FALSE(recorded.contains(run->Token()));
  EXPECT_EQ(record.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
  record.close();

  run.reset();  // ended as a service manager ends it
  EXPECT_TRUE(records().isEmpty());

  run = std::make_unique<ControlledRun>(dir, FreePort());
  ASSERT_TRUE(run->Ready()) << run->Copy().Output().constData();
  // The port is noted now, for the check at the end that the dead program's address is not
  // mentioned.
  const int killedPort = run->ControlPort();
  // A killed process gets no chance to clean up, unlike the orderly end above, so its record stays
  // behind.
  run->Copy().Process().kill();
  ASSERT_TRUE(run->Copy().Process().waitForFinished(10000));
  ASSERT_EQ(records().size(), 1) << "a killed program leaves its record";
  std::tie(code, out) = run->Ctl({QStringLiteral("status")}, true);
  EXPECT_EQ(code, 1);
  // The stored port in the message shows which address was tried: the record was passed over, and
  // nothing listens at the stored one.
  EXPECT_EQ(out.trimmed(), "vantora ctl: cannot reach 127.0.0.1:" + QByteArray::number(storedPort) +
                               " (Connection refused)")
      << out.constData();
  EXPECT_FALSE(out.contains(QByteArray::number(killedPort)));
}

TEST(ControlHeadless, OnlySessionsInTheSessionsFolderAreLoaded) {
  QTemporaryDir dir;
  const int port = FreePort();
  ControlledRun run(dir, port);
  ASSERT_TRUE(run.Ready()) << run.Copy().Output().constData();

  // The second session gets a port of its own, so the probes at the end can tell which of the two
  // is broadcasting.
  const int nextPort = FreePort();
  const QString outside = WriteSession(dir, QStringLiteral("outside"), nextPort, 5);
  const QString sessions = QDir(run.Store()).filePath(QStringLiteral("sessions"));
  ASSERT_TRUE(QDir().mkpath(sessions));
  // The same session now exists inside and outside the folder, so its place alone decides whether
  // it may be loaded.
  ASSERT_TRUE(QFile::copy(outside, sessions + QStringLiteral("/next.vsn")));

  // From store/sessions, "../../outside.vsn" climbs to the temporary folder. The other name is the
  // absolute path, which must not replace the sessions folder when the two are joined.
  for (const QByteArray& file : {QByteArray("../../outside.vsn"), outside.toUtf8()}) {
    const ControlReply refused = run.Post("/session/load", "{\"file\":\"" + file + "\"}");
    EXPECT_EQ(refused.status, 400) << file.constData();
  }
  // After the refusals the first session must be untouched, both in the reported port and in the
  // stream.
  EXPECT_EQ(run.Source1().value(QStringLiteral("port")).toInt(), port);
  EXPECT_TRUE(Probe(port).contains("codec_name=wmv2"));

  const ControlReply loaded = run.Post("/session/load", "{\"file\":\"next.vsn\"}");
  EXPECT_EQ(loaded.status, 200) << loaded.body.constData();
  // The port is read without polling, so the new session has to be in place by the time the load
  // is answered.
  EXPECT_EQ(run.Source1().value(QStringLiteral("port")).toInt(), nextPort);
  EXPECT_TRUE(Probe(nextPort).contains("codec_name=wmv2"));
  // Loading replaces the running session, so the old port must have stopped serving a stream.
  EXPECT_TRUE(Probe(port).isEmpty());
}

}  // namespace
}  // namespace vantora::test
