#include "app/WidgetPrompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace vantora {
namespace {

const QString kTitle = QStringLiteral("Keldor Vantora");

std::optional<QString> RunFileDialog(QWidget* parent, const FileDialogSpec& spec, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, spec.title, spec.initialPath);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilter(spec.filterName + QStringLiteral(" (") + spec.pattern + QLatin1Char(')'));
  dialog.setDefaultSuffix(spec.defaultSuffix);
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (!spec.initialPath.isEmpty()) dialog.selectFile(spec.initialPath);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

}  // namespace

bool WidgetPrompts::Confirm(const QString& text) {
  return QMessageBox::question(parent_, kTitle, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void WidgetPrompts::ShowMessage(const QString& text) { QMessageBox::information(parent_, kTitle, text); }

void WidgetPrompts::ShowError(const QString& text) { QMessageBox::critical(parent_, kTitle, text); }

std::optional<QString> WidgetPrompts::OpenFileName(const FileDialogSpec& spec) {
  return RunFileDialog(parent_, spec, QFileDialog::AcceptOpen);
}

std::optional<QString> WidgetPrompts::SaveFileName(const FileDialogSpec& spec) {
  return RunFileDialog(parent_, spec, QFileDialog::AcceptSave);
}

std::optional<QString> WidgetPrompts::ChooseFolder(const QString& title, const QString& initialPath) {
  const QString folder = QFileDialog::getExistingDirectory(parent_, title, initialPath);
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

}  // namespace vantora
