#include "app/HeadlessRun.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <memory>
#include <vector>

#include "app/DemoClip.h"
#include "app/HeadlessSupervisor.h"
#include "app/StartupSteps.h"
#include "app/SupervisedCore.h"
#include "app/SupervisorClock.h"
#include "app/TerminationSignals.h"
#include "common/Log.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "presets/StreamingPresets.h"
#include "session/SourceSession.h"
#include "settings/MediaFile.h"
#include "settings/SourceKind.h"

namespace vantora {
namespace {

void Say(const QString& text) {
  std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
  std::fflush(stdout);
}

}  // namespace

void WriteDemoSession(ConfigStore& store, const QString& clip) {
  store.DeleteSubTree(keys::Session);
  WriteSourceKind(store, 1, SourceKind::MediaFile);
  WriteMediaFile(store, 1, clip);
  WritePresetValues(store, 1, 9);
  store.WriteString(keys::BroadcastKey(1, keys::Title), QStringLiteral("Keldor Vantora demo"));
  store.WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), 8080);
  store.WriteInteger(keys::MediaSourceCount, 1);
}

int RunHeadless(ConfigStore& store, UserPrompts& prompts, const QString& sessionFile, TerminationSignals& termination) {
  SetLogEcho(true);
  RunStartupSteps(store, QDateTime::currentDateTime(), SystemReportText);
  // Nobody watches these sources: no preview.
  SourceSession session(store, CoreSourceFactory(store, prompts, false));
  if (sessionFile.isEmpty()) {
    const DemoClip demo = ProvideDemoClip(Say);
    if (demo.path.isEmpty()) {
      Say(demo.error + QStringLiteral(" Give --session FILE.vsn instead."));
      session.TearDown();
      return 1;
    }
    WriteDemoSession(store, demo.path);
  } else if (const std::optional<QString> error = session.ImportFile(sessionFile).error) {
    Say(*error);
    session.TearDown();
    return 1;
  }
  session.LoadAll();
  std::vector<std::unique_ptr<SupervisedCore>> watched;
  HeadlessSupervisor::Sources supervised;
  for (int n = 1; n <= keys::MaxMediaSources; ++n) {
    if (SessionSource* source = session.Source(n)) {
      watched.push_back(std::make_unique<SupervisedCore>(*source->Core()));
      supervised.emplace(n, watched.back().get());
    }
  }
  SteadySupervisorClock clock;
  HeadlessSupervisor supervisor(supervised, clock, Say);
  if (!supervisor.StartAll()) {
    Say(QStringLiteral("No media source is broadcasting; see the log above."));
    session.TearDown();
    return 1;
  }
  QObject::connect(&supervisor, &HeadlessSupervisor::nothingLeft, [&] {
    Say(QStringLiteral("No media source can broadcast any more; exiting."));
    WriteLog(QStringLiteral("Err - No media source can broadcast any more; exiting."));
    session.TearDown();
    QCoreApplication::exit(1);
  });

  QObject::connect(&termination, &TerminationSignals::terminationRequested, [&](int signalNumber) {
    WriteLog(QStringLiteral("Inf - Signal %1 received; closing.").arg(signalNumber));
    supervisor.Stop();
    session.TearDown();
    QCoreApplication::quit();
  });
  return QCoreApplication::exec();
}

}  // namespace vantora
