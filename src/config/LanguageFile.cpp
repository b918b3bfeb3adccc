/*
 * Lists the interface languages and looks texts up in their files. TranslateMessage gets a path
 * from LanguageFilePath, ProfileFile opens it and ReadProfileString scans it line by line. A
 * failure at any of these steps gives the default, which for messages is the English text itself.
 * Nothing is cached: each lookup opens and scans the file again.
 */
#include "config/LanguageFile.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include "common/ProgramFolder.h"

namespace vantora {

QString LanguageFilePath(const QString& languageName) {
  if (languageName.isEmpty() || languageName.contains(QLatin1Char('/')) || languageName.contains(QLatin1Char('\\')) ||
      languageName.contains(QLatin1String(".."))) {
    return {};
  }
  return ProgramFolder() + QStringLiteral("Languages/") + languageName + QStringLiteral(".lng");
}

QStringList InstalledLanguages() {
  QStringList names{QStringLiteral("English")};
  const QDir folder(ProgramFolder() + QStringLiteral("Languages"));
  for (const QFileInfo& file :
       folder.entryInfoList({QStringLiteral("*.lng")}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase)) {
    // Only the last suffix is cut, so "pt.BR.lng" gives "pt.BR", and LanguageFilePath adds ".lng"
    // again.
    const QString name = file.completeBaseName();
    // An "English.lng" in the folder adds no second entry.
    if (!names.contains(name, Qt::CaseInsensitive)) names.append(name);
  }
  return names;
}

ProfileFile::ProfileFile(const QString& path) : path_(path) {}

QString ProfileFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
  if (path_.isEmpty()) return defaultValue;
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return defaultValue;
  QTextStream in(&file);
  return ReadProfileString(in, section, key, defaultValue);
}

QString ReadProfileString(QTextStream& in, const QString& section, const QString& key, const QString& defaultValue) {
  bool inSection = false;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      const qsizetype close = line.indexOf(QLatin1Char(']'));
      // For "[Messages]" close is 9, so 8 characters are taken from index 1. Without a "]" the
      // length -1 takes the rest of the line.
      const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
      // A later section of the same name is not read: the first one answers.
      if (inSection) return defaultValue;
      inSection = name.compare(section, Qt::CaseInsensitive) == 0;
      continue;
    }
    if (!inSection || line.startsWith(QLatin1Char(';'))) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) return line.mid(eq + 1).trimmed();
  }
  return defaultValue;
}

QString TranslateMessage(const QString& languageName, const QString& text) {
  return ProfileFile(LanguageFilePath(languageName)).ReadString(QStringLiteral("Messages"), text, text);
}

}  // namespace vantora
