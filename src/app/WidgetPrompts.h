#pragma once

#include "common/UserPrompts.h"

class QWidget;

namespace vantora {

// Message boxes and file choosers of the desktop, titled "Keldor Vantora",
// over the modal dialog that raised them or else the main window; errors
// carry the error icon.
class WidgetPrompts final : public UserPrompts {
 public:
  explicit WidgetPrompts(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }

  bool Confirm(const QString& text) override;
  void ShowMessage(const QString& text) override;
  void ShowError(const QString& text) override;
  std::optional<QString> OpenFileName(const FileDialogSpec& request) override;
  std::optional<QString> SaveFileName(const FileDialogSpec& request) override;
  std::optional<QString> ChooseFolder(const QString& title, const QString& initialPath) override;

 private:
  QWidget* Owner() const;

  QWidget* parent_;
};

}  // namespace vantora
