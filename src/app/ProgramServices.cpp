#include "app/ProgramServices.h"

#include <QDesktopServices>
#include <QFileDialog>

#include "common/MediaFileFilters.h"
#include "config/ConfigStore.h"
#include "config/Keys.h"
#include "dialogs/TVantora_broadcast.h"
#include "dialogs/Wizard.h"
#include "session/SessionSource.h"
#include "source/TVantora_video.h"

namespace vantora {
namespace {

std::optional<QString> ChooseMediaFile(QWidget* parent) {
  QFileDialog dialog(parent, QStringLiteral("Choose a multimedia file for streaming"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(MediaFileNameFilters());
  dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Load file"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

FrameServices MakeFrameServices(UserPrompts& prompts) {
  FrameServices services;
  services.prompts = &prompts;
  services.chooseMediaFile = ChooseMediaFile;
  services.runBroadcastSettings = [&prompts](QWidget* parent, ConfigStore& store, int sourceNumber) {
    TVantora_broadcast dialog(parent, store, prompts);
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
  services.runWizard = [&prompts, openUrl = services.openUrl](QWidget* parent, ConfigStore& store, int sourceNumber,
                                                               bool skipWelcome) {
    return RunWizard(parent, store, sourceNumber, skipWelcome,
                     SystemWizardServices(prompts, openUrl, store.ReadBoolean(keys::VirtualDevices, true)));
  };
  services.createFrame = [frameServices = MakeFrameServices(prompts)](QWidget* parent, ConfigStore& store,
                                                                      SessionSource& source) -> MediaSourceFrame* {
    return new TVantora_video(store, frameServices, *source.Core(), parent);
  };
  return services;
}

}  // namespace vantora
