/*
 * Connects the callbacks of the main window and its frames to the real dialogs, the wizard and the
 * desktop's browser. MakeProgramServices builds the set once, and the window and frames call into
 * it later. The callbacks hold a reference to the prompts, so that object must outlive the
 * returned services and their copies. Callbacks left unset here fall back to the defaults
 * described in MainWindowServices.
 */
#include "app/ProgramServices.h"

#include <QDesktopServices>

#include "common/MediaFileFilters.h"
#include "common/UserPrompts.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "dialogs/TVantora_broadcast.h"
#include "dialogs/Wizard.h"
#include "session/SessionSource.h"
#include "source/TVantora_video.h"

namespace vantora {
namespace {

// Through the prompts, so a test answers it as the operator would.
std::optional<QString> ChooseMediaFile(UserPrompts& prompts) {
  FileDialogSpec request;
  request.title = QStringLiteral("Choose a multimedia file for streaming");
  request.nameFilters = MediaFileNameFilters();
  request.acceptLabel = QStringLiteral("Load file");
  return prompts.OpenFileName(request);
}

FrameServices MakeFrameServices(UserPrompts& prompts) {
  FrameServices services;
  services.prompts = &prompts;
  // The parent widget is ignored, because the file dialog is opened by the prompts.
  services.chooseMediaFile = [&prompts](QWidget*) { return ChooseMediaFile(prompts); };
  services.runBroadcastSettings = [&prompts](QWidget* parent, ConfigStore& store, int sourceNumber) {
    TVantora_broadcast dialog(parent, store, prompts);
    // The source number and mode are set between construction and exec(), so the dialog's
    // constructor cannot depend on them.
    dialog.SourceNumber = sourceNumber;
    dialog.DialogMode = TVantora_broadcast::Mode::BroadcastSettings;
    dialog.exec();
    return dialog.Saved();
  };
  services.runCaptureSettings = [&prompts](QWidget* parent, ConfigStore& store, int sourceNumber,
                                           const CaptureRecordCopy& record, int& volumePosition) {
    TVantora_broadcast dialog(parent, store, prompts);
    dialog.SourceNumber = sourceNumber;
    dialog.DialogMode = TVantora_broadcast::Mode::CaptureDeviceSettings;
    dialog.TVCard = record;
    dialog.SoundPosition = volumePosition;
    dialog.exec();
    // The volume goes in and out: the caller's value is overwritten with the dialog's final
    // position even when Changed() reports false.
    volumePosition = dialog.SoundPosition;
    return dialog.Changed();
  };
  return services;
}

}  // namespace

MainWindowServices MakeProgramServices(UserPrompts& prompts) {
  MainWindowServices services;
  services.prompts = &prompts;
  services.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  // openUrl is copied into the lambda, since a reference to the local `services` would dangle once
  // this function returns.
  services.runWizard = [&prompts, openUrl = services.openUrl](QWidget* parent, ConfigStore& store, int sourceNumber,
                                                               bool skipWelcome) {
    // The virtual devices setting is read each time the wizard runs, so a change in the store
    // counts from the next run on; true is the fallback.
    return RunWizard(parent, store, sourceNumber, skipWelcome,
                     SystemWizardServices(prompts, openUrl, store.ReadBoolean(keys::VirtualDevices, true)));
  };
  // The frame services are made once and stored in the lambda, so all frames are built from the
  // same set of callbacks.
  services.createFrame = [frameServices = MakeFrameServices(prompts)](QWidget* parent, ConfigStore& store,
                                                                      SessionSource& source) -> MediaSourceFrame* {
    return new TVantora_video(store, frameServices, *source.Core(), parent);
  };
  return services;
}

}  // namespace vantora
