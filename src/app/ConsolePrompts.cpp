/*
 * Answers every prompt at once without waiting for input: texts are written to standard error, a
 * question returns false and the choosers return nullopt, which callers must take as a cancelled
 * dialog.
 */
#include "app/ConsolePrompts.h"

#include <cstdio>

namespace vantora {
namespace {

// Converted to the locale's encoding for the terminal, and flushed so the line appears at once.
void Print(const char* kind, const QString& text) {
  std::fprintf(stderr, "%s: %s\n", kind, text.toLocal8Bit().constData());
  std::fflush(stderr);
}

}  // namespace

bool ConsolePrompts::Confirm(const QString& text) {
  Print("Question (answered No)", text);
  return false;
}

void ConsolePrompts::ShowMessage(const QString& text) { Print("Message", text); }

void ConsolePrompts::ShowError(const QString& text) { Print("Error", text); }

std::optional<QString> ConsolePrompts::OpenFileName(const FileDialogSpec&) { return std::nullopt; }

std::optional<QString> ConsolePrompts::SaveFileName(const FileDialogSpec&) { return std::nullopt; }

std::optional<QString> ConsolePrompts::ChooseFolder(const QString&, const QString&) { return std::nullopt; }

}  // namespace vantora
