#pragma once

#include <QString>

class QWidget;

namespace vantora {

// Replaces the captions of the window's named controls with the entries of
// the language's "WizardSettings" section; empty and "-" captions, and
// controls without an entry, keep their design text.
void TranslateCaptions(QWidget* window, const QString& languageName);

}  // namespace vantora
