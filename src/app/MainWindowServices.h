#pragma once

#include <QUrl>

#include <functional>

class QWidget;

namespace vantora {

class MediaSourceFrame;
class UserPrompts;

// What the main window creates or asks for but does not own the making of:
// the frames, the configuration wizard, the program settings dialog, the
// desktop's browser, and the prompts. Tests pass scripted ones.
struct MainWindowServices {
  UserPrompts* prompts = nullptr;
  std::function<MediaSourceFrame*(QWidget* parent)> createFrame;
  // Runs the wizard modally for source N; true when it was finished.
  std::function<bool(QWidget* parent, int sourceNumber, bool skipWelcome)> runWizard;
  std::function<void(QWidget* parent)> showProgramSettings;
  std::function<bool(const QUrl&)> openUrl;
};

}  // namespace vantora
