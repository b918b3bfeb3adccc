#include "app/HeadlessRun.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <memory>

#include "app/DemoClip.h"
#include "app/HeadlessSupervisor.h"
#include "app/StartupSteps.h"
#include "app/TerminationSignals.h"
#include "common/Log.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "config/SessionFile.h"
#include "config/XmlFileConfigStore.h"
#include "presets/StreamingPresets.h"
#include "source/SourceCore.h"

namespace vantora {
namespace {

void Say(const QString& text) {
  std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
  std::fflush(stdout);
}

using Sources = HeadlessSources;

// The sources the store's session holds, each initialised.
Sources LoadSources(ConfigStore& store, UserPrompts& prompts) {
  Sources sources;
  const int count = std::min(store.ReadInteger(keys::MediaSourceCount, 0), keys::MaxMediaSources);
  for (int n = 1; n <= count; ++n) {
    WriteLog(QString(31, QLatin1Char('-')));
    WriteLog(QStringLiteral("Inf - Loading Media Source: ") + QString::number(n));
    const bool file = store.ReadInteger(keys::SourceKey(n) + keys::MediaSourceType, 0) == 1;
    auto core = std::make_unique<SourceCore>(store, prompts, n, file ? SourceKind::MediaFile : SourceKind::CaptureDevice);
    core->SetPreviewShown(false);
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
    const DemoClip demo = ProvideDemoClip(Say);
    if (demo.path.isEmpty()) {
      Say(demo.error + QStringLiteral(" Give --session FILE.vsn instead."));
      CloseSources(store, sources);
      return 1;
    }
    WriteDemoSession(store, demo.path);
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
  HeadlessSupervisor supervisor(store, sources, Say);
  if (!supervisor.StartAll()) {
    Say(QStringLiteral("No media source is broadcasting; see the log above."));
    CloseSources(store, sources);
    return 1;
  }
  QObject::connect(&supervisor, &HeadlessSupervisor::nothingLeft, [&] {
    Say(QStringLiteral("No media source can broadcast any more; exiting."));
    WriteLog(QStringLiteral("Err - No media source can broadcast any more; exiting."));
    CloseSources(store, sources);
    QCoreApplication::exit(1);
  });

  QObject::connect(&termination, &TerminationSignals::terminationRequested, [&](int signalNumber) {
    WriteLog(QStringLiteral("Inf - Signal %1 received; closing.").arg(signalNumber));
    supervisor.Stop();
    CloseSources(store, sources);
    QCoreApplication::quit();
  });
  return QCoreApplication::exec();
}

}  // namespace vantora
