#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

namespace vantora {

// The file of an interface language: the program folder + "Languages/" +
// name + ".lng". Empty for a name that would leave that folder (a path
// separator or ".."), since the name comes from settings a session file can
// carry; such a name reads as a missing file.
QString LanguageFilePath(const QString& languageName);

// The languages to choose from: "English", which needs no file, then every
// language file in the program's "Languages" folder, by name.
QStringList InstalledLanguages();

// A profile (INI) file read the Windows way: sections and keys compare
// without regard to letter case, the first of duplicates wins, the value is
// the rest of the line after the first "=" with surrounding blanks removed,
// and a missing file, section or key gives the default. UTF-8 text.
class ProfileFile {
 public:
  explicit ProfileFile(const QString& path);
  QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;

 private:
  QString path_;
};

// The lookup of ProfileFile::ReadString in profile text already at hand.
QString ReadProfileString(QTextStream& text, const QString& section, const QString& key, const QString& defaultValue);

// The message text in the language: the "Messages" entry whose key is the
// English text, or the text itself.
QString TranslateMessage(const QString& languageName, const QString& text);

}  // namespace vantora
