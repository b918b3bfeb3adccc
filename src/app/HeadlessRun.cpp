/*
 * Runs the broadcasts on a plain event loop. RunHeadless fills a SourceSession from a session file
 * or the demo clip, and SupervisedSession wraps each source's core for a HeadlessSupervisor that
 * starts and watches it. The ControlService gets the same two objects, so remote commands act on
 * the sources being watched. The loop ends on a termination signal or on nothingLeft, and both
 * stop the watching and tear the session down before leaving.
 */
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
#include "config/ConfigLocation.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "control/ControlHooks.h"
#include "control/ControlService.h"
#include "control/ControlToken.h"
#include "platform/graph/SoundOutput.h"
#include "presets/StreamingPresets.h"
#include "session/SourceSession.h"
#include "settings/MediaFile.h"
#include "settings/SourceKind.h"

namespace vantora {
namespace {

// Flushed line by line, because stdout is block buffered when it goes to a pipe or file, and
// addresses or errors would otherwise show up late.
void Say(const QString& text) {
  std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
  std::fflush(stdout);
}

}  // namespace

// Replaces whatever session the store holds. The sub-tree is deleted first so that no value of an
// earlier session mixes with the demo's source 1.
void WriteDemoSession(ConfigStore& store, const QString& clip) {
  store.DeleteSubTree(keys::Session);
  WriteSourceKind(store, 1, SourceKind::MediaFile);
  WriteMediaFile(store, 1, clip);
  WritePresetValues(store, 1, 9);
  store.WriteString(keys::BroadcastKey(1, keys::Title), QStringLiteral("Keldor Vantora demo"));
  store.WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), 8080);
  store.WriteInteger(keys::MediaSourceCount, 1);
}

namespace {

// The sources of the session under a supervisor, and the operator's remote
// steering of both: a broadcast the operator stopped stays off, a session
// loaded remotely replaces the sources and their supervisor.
class SupervisedSession final : public ControlHooks {
 public:
  SupervisedSession(SourceSession& session, HeadlessSupervisor::Say say) : session_(session), say_(std::move(say)) {}

  // Watches the session's sources and starts them; false when none
  // broadcasts or waits to try again.
  bool Start() {
    // On a reload the previous supervisor still holds raw pointers to these wrappers until it is
    // replaced below, so nothing may call it in between.
    watched_.clear();
    HeadlessSupervisor::Sources supervised;
    // Numbers without a source are skipped and the others keep their own number as key: sources 1
    // and 3 are supervised as 1 and 3, not as 1 and 2.
    for (int n = 1; n <= keys::MaxMediaSources; ++n) {
      if (SessionSource* source = session_.Source(n)) {
        watched_.push_back(std::make_unique<SupervisedCore>(*source->Core()));
        supervised.emplace(n, watched_.back().get());
      }
    }
    // The clock is shared by successive supervisors and its tick callback captures the supervisor,
    // so the clock must be stopped before the old one is replaced. LoadSession does that through
    // Stop.
    supervisor_ = std::make_unique<HeadlessSupervisor>(supervised, clock_, say_);
    QObject::connect(supervisor_.get(), &HeadlessSupervisor::nothingLeft, [this] {
      say_(QStringLiteral("No media source can broadcast any more; exiting."));
      WriteLog(QStringLiteral("Err - No media source can broadcast any more; exiting."));
      session_.TearDown();
      QCoreApplication::exit(1);
    });
    return supervisor_->StartAll();
  }
  void Stop() {
    if (supervisor_) supervisor_->Stop();
  }

  // Called when the operator stops or starts a broadcast. Without the hold, the next tick would
  // take a stopped source for an ended file and start it again.
  void BroadcastHeld(int n, bool held) override {
    if (supervisor_) supervisor_->Hold(n, held);
  }
  std::optional<QString> LoadSession(const QString& path) override {
    // A file that cannot be read leaves the running sources alone.
    if (const std::optional<QString> error = session_.ImportFile(path).error) return error;
    // Ticking stops before the sources go, because the supervisor reaches them through raw
    // pointers. The old sources are then removed under every number, so a smaller new session
    // leaves none of them behind.
    Stop();
    for (int n = 1; n <= keys::MaxMediaSources; ++n) session_.Remove(n);
    session_.LoadAll();
    // The program keeps running after this failure: StartAll returns false without starting the
    // clock, so nothingLeft is not emitted and another session can be loaded.
    if (!Start()) return QStringLiteral("No media source of the session is broadcasting; see the log.");
    return std::nullopt;
  }

 private:
  SourceSession& session_;
  HeadlessSupervisor::Say say_;
  SteadySupervisorClock clock_;
  std::vector<std::unique_ptr<SupervisedCore>> watched_;
  // Declared last so that it is destroyed first, while the wrappers and the clock it refers to
  // still exist.
  std::unique_ptr<HeadlessSupervisor> supervisor_;
};

}  // namespace

int RunHeadless(ConfigStore& store, UserPrompts& prompts, const QString& sessionFile, TerminationSignals& termination,
                const std::optional<ControlSetting>& controlAddress) {
  SetLogEcho(true);
  RunStartupSteps(store, QDateTime::currentDateTime(), SystemReportText);
  // Nobody watches or listens to these sources: no preview, no sound output.
  UseSoundOutputs(false);
  SourceSession session(store, CoreSourceFactory(store, prompts, false));
  if (sessionFile.isEmpty()) {
    const DemoClip demo = ProvideDemoClip(Say);
    if (demo.path.isEmpty()) {
      Say(demo.error + QStringLiteral(" Give --session FILE.vsn instead."));
      session.TearDown();
      return 1;
    }
    // The demo goes into the store like an imported session, so LoadAll below handles both cases
    // alike.
    WriteDemoSession(store, demo.path);
  } else if (const std::optional<QString> error = session.ImportFile(sessionFile).error) {
    Say(*error);
    session.TearDown();
    return 1;
  }
  session.LoadAll();
  SupervisedSession supervised(session, Say);
  if (!supervised.Start()) {
    Say(QStringLiteral("No media source is broadcasting; see the log above."));
    session.TearDown();
    return 1;
  }
  // The session, its supervision and the control service are declared in this order because each
  // refers to the ones before it; destruction runs the other way round.
  ControlService control(session, supervised);
  // A given address replaces the stored setting as a whole, including whether the interface is
  // enabled.
  const ControlSetting controlSetting = controlAddress ? *controlAddress : ReadControlSetting(store);
  if (controlSetting.enabled) {
    // A control interface that cannot start is reported but does not end the run; the broadcasts
    // go on without it.
    if (const std::optional<QString> error = control.Start(controlSetting, ConfigFolder())) {
      Say(QStringLiteral("The control interface is off: ") + *error);
      WriteLog(QStringLiteral("Err - The control interface is off: ") + *error);
    } else {
      Say(QStringLiteral("Control interface: http://%1:%2/ (token in %3)")
              .arg(controlSetting.host)
              .arg(control.Port())
              .arg(ControlToken::PathIn(ConfigFolder())));
    }
  }

  // The supervisor stops first, so no tick can restart a source that TearDown is ending. The
  // lambda refers to locals of this function, which stay alive while exec() below runs.
  QObject::connect(&termination, &TerminationSignals::terminationRequested, [&](int signalNumber) {
    WriteLog(QStringLiteral("Inf - Signal %1 received; closing.").arg(signalNumber));
    supervised.Stop();
    session.TearDown();
    QCoreApplication::quit();
  });
  // Gives 0 after a termination signal, through quit(), and 1 when the supervisor found nothing
  // left to broadcast.
  return QCoreApplication::exec();
}

}  // namespace vantora
