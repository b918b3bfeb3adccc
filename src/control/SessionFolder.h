#pragma once

#include <QString>

#include <variant>

namespace vantora {

// The session files the control interface may load: those in the settings
// folder's "sessions" subfolder, named relative to it.
class SessionFolder {
 public:
  enum class Refusal { Outside, NotFound };

  explicit SessionFolder(const QString& settingsFolder);

  QString Path() const { return path_; }
  // The file `name` names inside the folder (links followed), or why not:
  // an absolute path, a way out or a link leading out is Outside.
  std::variant<QString, Refusal> Resolve(const QString& name) const;

 private:
  QString path_;
};

}  // namespace vantora
