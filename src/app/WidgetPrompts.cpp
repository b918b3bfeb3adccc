/*
 * Puts the program's questions, messages and file choosers on screen as modal Qt dialogs. Each
 * call looks up its parent through Owner() when it runs, and the open and save choosers share
 * RunFileDialog. A cancelled chooser comes back as nullopt, so callers never get an empty path.
 */
#include "app/WidgetPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace vantora {
namespace {

const QString kTitle = QStringLiteral("Keldor Vantora");

std::optional<QString> RunFileDialog(QWidget* parent, const FileDialogSpec& request, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, request.title, request.initialPath);
  dialog.setAcceptMode(mode);
  // Opening accepts only a file that exists; saving must also accept a name not yet on disk.
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // A filter list replaces the single pair, which is otherwise joined in Qt's form: "Session" and
  // "*.vsn" give "Session (*.vsn)".
  if (request.nameFilters.isEmpty())
    dialog.setNameFilter(request.filterName + QStringLiteral(" (") + request.pattern + QLatin1Char(')'));
  else
    dialog.setNameFilters(request.nameFilters);
  // Added to a typed name that has no suffix.
  dialog.setDefaultSuffix(request.defaultSuffix);
  if (!request.acceptLabel.isEmpty()) dialog.setLabelText(QFileDialog::Accept, request.acceptLabel);
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (!request.initialPath.isEmpty()) dialog.selectFile(request.initialPath);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

}  // namespace

// The dialog that asks is the box's parent, so the box centres on it.
QWidget* WidgetPrompts::Owner() const {
  // Asked afresh on each call, since the active modal dialog changes; parent_ may be null, which
  // leaves the box without a parent.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return parent_;
}

bool WidgetPrompts::Confirm(const QString& text) {
  // Closing the box with Escape counts as No.
  return QMessageBox::question(Owner(), kTitle, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void WidgetPrompts::ShowMessage(const QString& text) { QMessageBox::information(Owner(), kTitle, text); }

void WidgetPrompts::ShowError(const QString& text) { QMessageBox::critical(Owner(), kTitle, text); }

std::optional<QString> WidgetPrompts::OpenFileName(const FileDialogSpec& request) {
  return RunFileDialog(Owner(), request, QFileDialog::AcceptOpen);
}

std::optional<QString> WidgetPrompts::SaveFileName(const FileDialogSpec& request) {
  return RunFileDialog(Owner(), request, QFileDialog::AcceptSave);
}

std::optional<QString> WidgetPrompts::ChooseFolder(const QString& title, const QString& initialPath) {
  const QString folder = QFileDialog::getExistingDirectory(Owner(), title, initialPath);
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

}  // namespace vantora
