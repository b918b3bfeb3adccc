#pragma once

// The real program without a window, started by tests on a settings store
// and a session of their own.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>

#include "app/HeadlessRun.h"
#include "config/Keys.h"
#include "config/XmlFileConfigStore.h"
#include "support/WaitFor.h"

namespace vantora::test {

// A copy of the program without a window, on its own settings store, with a
// session that broadcasts a copy of the demo clip.
class HeadlessCopy {
 public:
  // `exe` is the program to run: this build's unless another is given;
  // `extra` follows the session on its command line.
  HeadlessCopy(const QTemporaryDir& dir, const QString& store, const QString& session,
               const QString& exe = QStringLiteral(VANTORA_EXE), const QStringList& extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString runtime = dir.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("VANTORA_CONFIG_DIR"), store);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    program_.setProcessEnvironment(env);
    program_.setProcessChannelMode(QProcess::MergedChannels);
    program_.start(exe, QStringList{QStringLiteral("--headless"), QStringLiteral("--session"), session} + extra);
  }
  ~HeadlessCopy() {
    if (program_.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(program_.processId()), SIGTERM);
    if (!program_.waitForFinished(10000)) program_.kill(), program_.waitForFinished();
  }

  // Waits until the output holds `text` or the program has ended.
  bool WaitForOutput(const QByteArray& text, std::chrono::seconds timeout = std::chrono::seconds(30)) {
    WaitFor([&] { return Output().contains(text) || program_.state() == QProcess::NotRunning; }, timeout);
    return Output().contains(text);
  }
  QByteArray Output() {
    out_ += program_.readAll();
    return out_;
  }
  QProcess& Process() { return program_; }

 private:
  QProcess program_;
  QByteArray out_;
};

// A session file: the demo session with its own port, client limit and clip
// (a copy of the demo clip unless given).
inline QString WriteSession(const QTemporaryDir& dir, const QString& name, int port, int maxClients, QString clip = {}) {
  if (clip.isEmpty()) {
    clip = dir.filePath(name + QStringLiteral(".mkv"));
    QFile::copy(QStringLiteral(VANTORA_DEMO_CLIP), clip);
  }
  XmlFileConfigStore session;
  session.SetFileName(dir.filePath(name + QStringLiteral(".vsn")));
  WriteDemoSession(session, clip);
  session.WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), port);
  session.WriteInteger(keys::BroadcastKey(1, keys::MaxClients), maxClients);
  session.Flush();
  return session.FileName();
}

}  // namespace vantora::test
