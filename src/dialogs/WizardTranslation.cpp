/*
 * Walks the widgets below a window and swaps their captions for the language file's text, with the
 * object name as key. Caption also filters out other widget kinds, so SetCaption must handle the
 * same kinds.
 */
#include "dialogs/WizardTranslation.h"

#include <QAbstractButton>
#include <QLabel>

#include "config/LanguageFile.h"

namespace vantora {
namespace {

// Only labels and buttons carry a caption.
bool Caption(QWidget* w, QString& text) {
  if (auto* label = qobject_cast<QLabel*>(w)) {
    text = label->text();
    return true;
  }
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    text = button->text();
    return true;
  }
  return false;
}

void SetCaption(QWidget* w, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(w)) label->setText(text);
  if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setText(text);
}

}  // namespace

void TranslateCaptions(QWidget* window, const QString& languageName) {
  const ProfileFile file(LanguageFilePath(languageName));
  // The search is recursive but leaves out the window itself, so its title stays as it is.
  for (QWidget* w : window->findChildren<QWidget*>()) {
    QString caption;
    if (w->objectName().isEmpty() || !Caption(w, caption)) continue;
    if (caption.isEmpty() || caption == QLatin1String("-")) continue;
    const QString translated = file.ReadString(QStringLiteral("WizardSettings"), w->objectName(), QString());
    // An empty text from the file never blanks a caption.
    if (!translated.isEmpty()) SetCaption(w, translated);
  }
}

}  // namespace vantora
