#include "app/HeadlessRun.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHostInfo>
#include <QTimer>

#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "app/StartupSteps.h"
#include "app/TerminationSignals.h"
#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "config/SessionFile.h"
#include "config/XmlFileConfigStore.h"
#include "dialogs/StreamingPresets.h"
#include "source/SourceCore.h"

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

using Sources = std::map<int, std::unique_ptr<SourceCore>>;

// The sources the store's session holds, each initialised.
Sources LoadSources(ConfigStore& store, UserPrompts& prompts) {
  Sources sources;
  const int count = std::min(store.ReadInteger(keys::MediaSourceCount, 0), keys::MaxMediaSources);
  for (int n = 1; n <= count; ++n) {
    WriteLog(QString(31, QLatin1Char('-')));
    WriteLog(QStringLiteral("Inf - Loading Media Source: ") + QString::number(n));
    const bool file = store.ReadInteger(keys::SourceKey(n) + keys::MediaSourceType, 0) == 1;
    auto core = std::make_unique<SourceCore>(store, prompts, n, file ? SourceKind::MediaFile : SourceKind::CaptureDevice);
    core->Init();
    sources.emplace(n, std::move(core));
    WriteLog(QStringLiteral("Inf - Media Source loaded."));
  }
  return sources;
}

void CloseSources(ConfigStore& store, Sources& sources) {
  for (auto& [n, core] : sources) {
    WriteLog(QStringLiteral("Inf - DeleteMediaSource: ") + QString::number(n));
    if (core->Kind() == SourceKind::MediaFile) core->ClearMediaFileGraph();
    else core->ClearTVCardGraph();
    core.reset();
    WriteLog(QStringLiteral("Inf - DeleteMediaSource Done."));
  }
  sources.clear();
  try {
    store.DeleteSubTree(keys::Session);
  } catch (...) {
    // The next run starts without sources either way.
  }
  WriteLog(QStringLiteral("--- Keldor Vantora is closing now ---"));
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

int RunHeadless(ConfigStore& store, UserPrompts& prompts, const QString& sessionFile, TerminationSignals& termination) {
  SetLogEcho(true);
  RunStartupSteps(store, QDateTime::currentDateTime(), SystemReportText);
  Sources sources;
  if (sessionFile.isEmpty()) {
    if (!QFileInfo::exists(DemoClipPath())) {
      Say(QStringLiteral("The demo clip %1 is missing; build the program again or give --session.").arg(DemoClipPath()));
      CloseSources(store, sources);
      return 1;
    }
    WriteDemoSession(store, DemoClipPath());
  } else {
    XmlFileConfigStore sessionStore;
    sessionStore.SetAutoFlush(false);
    sessionStore.SetReadOnly(true);
    try {
      ImportSession(store, sessionStore, sessionFile);
    } catch (const ConfigStoreError& e) {
      WriteLog(QStringLiteral("Err - Loading session failed: ") + QString::fromUtf8(e.what()));
      Say(QString::fromUtf8(e.what()));
      CloseSources(store, sources);
      return 1;
    }
  }
  sources = LoadSources(store, prompts);

  std::set<int> broadcasting;
  for (auto& [n, core] : sources) {
    core->StartBroadcast();
    if (!core->IsBroadcasting()) continue;
    broadcasting.insert(n);
    PrintAddresses(store, n);
  }
  if (broadcasting.empty()) {
    Say(QStringLiteral("No media source is broadcasting; see the log above."));
    CloseSources(store, sources);
    return 1;
  }

  // A broadcast that ended with its file starts again, so the stream stays
  // available; one that cannot start again is given up.
  QTimer restart;
  QObject::connect(&restart, &QTimer::timeout, [&] {
    for (auto it = broadcasting.begin(); it != broadcasting.end();) {
      SourceCore& core = *sources.at(*it);
      if (!core.IsBroadcasting()) core.StartBroadcast();
      it = core.IsBroadcasting() ? std::next(it) : broadcasting.erase(it);
    }
  });
  restart.start(1000);

  QObject::connect(&termination, &TerminationSignals::terminationRequested, [&](int signalNumber) {
    WriteLog(QStringLiteral("Inf - Signal %1 received; closing.").arg(signalNumber));
    restart.stop();
    CloseSources(store, sources);
    QCoreApplication::quit();
  });
  return QCoreApplication::exec();
}

}  // namespace vantora
