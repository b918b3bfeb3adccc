/*
 * Turns a name into the real path of a file below the sessions folder or a refusal, checking it
 * first as text and again once links are followed.
 */
#include "control/SessionFolder.h"

#include <QDir>
#include <QFileInfo>

namespace vantora {

SessionFolder::SessionFolder(const QString& settingsFolder)
    : path_(QDir(settingsFolder).filePath(QStringLiteral("sessions"))) {}

std::variant<QString, SessionFolder::Refusal> SessionFolder::Resolve(const QString& name) const {
  if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains(u'\\') || name.contains(QChar(0)))
    return Refusal::Outside;
  const QString folder = QFileInfo(path_).canonicalFilePath();
  // The canonical path is empty when the folder does not exist.
  if (folder.isEmpty()) return Refusal::NotFound;
  const QString cleaned = QDir::cleanPath(QDir(folder).filePath(name));
  // The added slash keeps a sibling such as "sessions2" from matching.
  if (!cleaned.startsWith(folder + u'/')) return Refusal::Outside;
  const QFileInfo file(cleaned);
  if (!file.exists()) return Refusal::NotFound;
  const QString real = file.canonicalFilePath();
  if (!real.startsWith(folder + u'/')) return Refusal::Outside;
  if (!QFileInfo(real).isFile()) return Refusal::NotFound;
  return real;
}

}  // namespace vantora
