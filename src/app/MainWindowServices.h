#pragma once

#include <QUrl>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace vantora {

class ConfigStore;
class MediaSourceFrame;
class SessionSource;
class TrayArea;
class UserPrompts;
enum class SourceKind;

// What the main window creates or asks for but does not own the making of:
// the sources and their frames, the configuration wizard, the program
// settings dialog, the desktop's browser, and the prompts. Tests pass
// scripted ones.
struct MainWindowServices {
  UserPrompts* prompts = nullptr;
  // The session's sources, frames, dialogs and the wizard work on the main
  // window's store. Unset, the sources are the program's cores.
  std::function<std::unique_ptr<SessionSource>(ConfigStore& store, int sourceNumber, SourceKind kind)> createSource;
  // The frame that shows `source`.
  std::function<MediaSourceFrame*(QWidget* parent, ConfigStore& store, SessionSource& source)> createFrame;
  // Runs the wizard modally for source N; true when it was finished.
  std::function<bool(QWidget* parent, ConfigStore& store, int sourceNumber, bool skipWelcome)> runWizard;
  // Shows the program settings dialog modally; unset, the dialog's exec().
  std::function<void(QDialog& dialog)> showProgramSettings;
  // The notification area; unset, the system's.
  std::function<std::unique_ptr<TrayArea>()> createTrayArea;
  std::function<bool(const QUrl&)> openUrl;
};

}  // namespace vantora
