#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vantora {

// What a file chooser shows: its filters, the extension appended to a
// name typed without one, and whether an existing file is asked about.
struct FileDialogSpec {
  QString title;
  QString filterName;     // "Keldor Vantora Session"
  QString pattern;        // "*.vsn"
  QString defaultSuffix;  // "vsn"
  QString initialPath;
  QString acceptLabel;    // the accept button's caption; empty: the chooser's own
  // Several filters ("Caption (*.a *.b)"), shown instead of filterName and pattern.
  QStringList nameFilters;
};

// Every message box, confirmation and file chooser goes through this, so
// windows can be driven and answered by tests.
class UserPrompts {
 public:
  virtual ~UserPrompts() = default;

  // A question with Yes and No buttons; true for Yes.
  virtual bool Confirm(const QString& text) = 0;
  virtual void ShowMessage(const QString& text) = 0;
  virtual void ShowError(const QString& text) = 0;
  // The chosen path, or nothing when cancelled. The save chooser asks before
  // overwriting; the open chooser accepts only existing files.
  virtual std::optional<QString> OpenFileName(const FileDialogSpec& request) = 0;
  virtual std::optional<QString> SaveFileName(const FileDialogSpec& request) = 0;
  // An existing folder, or nothing when cancelled.
  virtual std::optional<QString> ChooseFolder(const QString& title, const QString& initialPath) = 0;
};

}  // namespace vantora
