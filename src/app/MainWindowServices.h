#pragma once

#include <QUrl>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace vantora {

class ConfigStore;
class MediaSourceFrame;
class TrayArea;
class UserPrompts;

// What the main window creates or asks for but does not own the making of:
// the frames, the configuration wizard, the program settings dialog, the
// desktop's browser, and the prompts. Tests pass scripted ones.
struct MainWindowServices {
  UserPrompts* prompts = nullptr;
  // Frames, dialogs and the wizard work on the main window's store.
  std::function<MediaSourceFrame*(QWidget* parent, ConfigStore& store)> createFrame;
  // Runs the wizard modally for source N; true when it was finished.
  std::function<bool(QWidget* parent, ConfigStore& store, int sourceNumber, bool skipWelcome)> runWizard;
  // Shows the program settings dialog modally; unset, the dialog's exec().
  std::function<void(QDialog& dialog)> showProgramSettings;
  // The notification area; unset, the system's.
  std::function<std::unique_ptr<TrayArea>()> createTrayArea;
  std::function<bool(const QUrl&)> openUrl;
};

}  // namespace vantora
