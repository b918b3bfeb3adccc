#include "app/WidgetPrompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace vantora {
namespace {

const QString kTitle = QStringLiteral("Keldor Vantora");

std::optional<QString> RunFileDialog(QWidget* parent, const FileDialogSpec& request, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, request.title, request.initialPath);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (request.nameFilters.isEmpty())
    dialog.setNameFilter(request.filterName + QStringLiteral(" (") + request.pattern + QLatin1Char(')'));
  else
    dialog.setNameFilters(request.nameFilters);
  dialog.setDefaultSuffix(request.defaultSuffix);
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (!request.initialPath.isEmpty()) dialog.selectFile(request.initialPath);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

}  // namespace

bool WidgetPrompts::Confirm(const QString& text) {
  return QMessageBox::question(parent_, kTitle, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void WidgetPrompts::ShowMessage(const QString& text) { QMessageBox::information(parent_, kTitle, text); }

void WidgetPrompts::ShowError(const QString& text) { QMessageBox::critical(parent_, kTitle, text); }

std::optional<QString> WidgetPrompts::OpenFileName(const FileDialogSpec& request) {
  return RunFileDialog(parent_, request, QFileDialog::AcceptOpen);
}

std::optional<QString> WidgetPrompts::SaveFileName(const FileDialogSpec& request) {
  return RunFileDialog(parent_, request, QFileDialog::AcceptSave);
}

std::optional<QString> WidgetPrompts::ChooseFolder(const QString& title, const QString& initialPath) {
  const QString folder = QFileDialog::getExistingDirectory(parent_, title, initialPath);
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

}  // namespace vantora
