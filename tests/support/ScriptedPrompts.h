#pragma once

#include <QStringList>

#include <deque>
#include <functional>

#include "common/UserPrompts.h"

namespace vantora::test {

// Answers prompts from scripted queues and records what was asked. An
// unscripted confirmation answers No; an unscripted chooser is cancelled.
class ScriptedPrompts final : public UserPrompts {
 public:
  std::deque<bool> confirmAnswers;
  std::deque<std::optional<QString>> fileAnswers;

  QStringList confirmations, messages, errors;
  // Called while a message or an error is shown, as the user would see the
  // program then.
  std::function<void(const QString&)> onMessage;
  QList<FileDialogSpec> openDialogs, saveDialogs;
  QStringList folderDialogs;  // "title|initial path"

  bool Confirm(const QString& text) override {
    confirmations.append(text);
    if (confirmAnswers.empty()) return false;
    const bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
  }
  void ShowMessage(const QString& text) override {
    messages.append(text);
    if (onMessage) onMessage(text);
  }
  void ShowError(const QString& text) override {
    errors.append(text);
    if (onMessage) onMessage(text);
  }
  std::optional<QString> OpenFileName(const FileDialogSpec& request) override {
    openDialogs.append(request);
    return NextFile();
  }
  std::optional<QString> SaveFileName(const FileDialogSpec& request) override {
    saveDialogs.append(request);
    return NextFile();
  }
  // Folder choosers take their answers from the same queue as file choosers.
  std::optional<QString> ChooseFolder(const QString& title, const QString& initialPath) override {
    folderDialogs.append(title + QLatin1Char('|') + initialPath);
    return NextFile();
  }

 private:
  std::optional<QString> NextFile() {
    if (fileAnswers.empty()) return std::nullopt;
    const bool chosen = fileAnswers.front().has_value();
    const QString path = chosen ? *fileAnswers.front() : QString();
    fileAnswers.pop_front();
    if (!chosen) return std::nullopt;
    return path;
  }
};

}  // namespace vantora::test
