#pragma once

#include "common/UserPrompts.h"

namespace vantora {

// Prompts of a run without a window: messages go to standard error, every
// question is answered No and every chooser is cancelled.
class ConsolePrompts final : public UserPrompts {
 public:
  bool Confirm(const QString& text) override;
  void ShowMessage(const QString& text) override;
  void ShowError(const QString& text) override;
  std::optional<QString> OpenFileName(const FileDialogSpec& request) override;
  std::optional<QString> SaveFileName(const FileDialogSpec& request) override;
  std::optional<QString> ChooseFolder(const QString& title, const QString& initialFolder) override;
};

}  // namespace vantora
