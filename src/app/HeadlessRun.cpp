#include "app/HeadlessRun.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostInfo>
#include <QTimer>

#include <cstdio>
#include <set>

#include "app/TerminationSignals.h"
#include "app/VantoraMain.h"
#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "config/Keys.h"
#include "dialogs/StreamingPresets.h"
#include "source/MediaSourceFrame.h"

namespace vantora {
namespace {

void Say(const QString& text) {
  std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
  std::fflush(stdout);
}

void PrintAddresses(ConfigStore& store, int n) {
  const int port = store.ReadInteger(keys::BroadcastKey(n, keys::BrodcastPort), 80);
  const QString host = QHostInfo::localHostName();
  Say(QStringLiteral("Media Source %1 is broadcasting: http://127.0.0.1:%2/").arg(n).arg(port));
  Say(QStringLiteral("  from other machines: http://%1:%2/ or mms://%1:%2/").arg(host).arg(port));
}

}  // namespace

QString DemoClipPath() { return ProgramFolder() + QStringLiteral("demo/demo.mkv"); }

void WriteDemoSession(ConfigStore& store, const QString& clip) {
  store.DeleteSubTree(keys::Session);
  const QString source = keys::SourceKey(1);
  store.WriteInteger(source + keys::MediaSourceType, 1);
  store.WriteString(source + keys::MediaSourceFile, clip);
  WritePresetValues(store, 1, 9);
  store.WriteString(keys::BroadcastKey(1, keys::Title), QStringLiteral("Keldor Vantora demo"));
  store.WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), 8080);
  store.WriteInteger(keys::MediaSourceCount, 1);
}

int RunHeadless(TVantora_Main& window, const QString& sessionFile, TerminationSignals& termination) {
  SetLogEcho(true);
  if (sessionFile.isEmpty()) {
    if (!QFileInfo::exists(DemoClipPath())) {
      Say(QStringLiteral("The demo clip %1 is missing; build the program again or give --session.").arg(DemoClipPath()));
      window.EndSession(false);
      return 1;
    }
    WriteDemoSession(window.Store(), DemoClipPath());
    window.SessionStarted = true;
    window.LoadAllMediaSources();
  } else if (!window.OpenSession(sessionFile)) {
    window.EndSession(false);
    return 1;
  }

  std::set<int> broadcasting;
  for (int n = 1; n <= keys::MaxMediaSources; ++n) {
    MediaSourceFrame* frame = window.MediaSource(n);
    if (!frame) continue;
    frame->StartBroadcast();
    if (!frame->IsBroadcasting()) continue;
    broadcasting.insert(n);
    PrintAddresses(window.Store(), n);
  }
  if (broadcasting.empty()) {
    Say(QStringLiteral("No media source is broadcasting; see the log above."));
    window.EndSession(false);
    return 1;
  }

  // A broadcast that ended with its file starts again, so the stream stays
  // available; one that cannot start again is given up.
  QTimer restart;
  QObject::connect(&restart, &QTimer::timeout, [&] {
    for (auto it = broadcasting.begin(); it != broadcasting.end();) {
      MediaSourceFrame* frame = window.MediaSource(*it);
      if (frame && !frame->IsBroadcasting()) frame->StartBroadcast();
      it = frame && frame->IsBroadcasting() ? std::next(it) : broadcasting.erase(it);
    }
  });
  restart.start(1000);

  QObject::connect(&termination, &TerminationSignals::terminationRequested, [&](int signalNumber) {
    WriteLog(QStringLiteral("Inf - Signal %1 received; closing.").arg(signalNumber));
    restart.stop();
    window.EndSession(false);
    QCoreApplication::quit();
  });
  return QCoreApplication::exec();
}

}  // namespace vantora
