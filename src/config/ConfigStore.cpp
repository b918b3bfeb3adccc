/*
 * Turns typed reads and writes into raw numbers or texts, which a back-end fetches and stores
 * through the virtual methods. Integers are stored as numbers; strings, booleans and floats go
 * through WriteString as text. Reads convert back, and a missing value gives the caller's default.
 * The read-only flag is tested before the back-end is reached, so writes and deletes are then
 * dropped without an error.
 */
#include "config/ConfigStore.h"

#include <QLocale>
#include <QSet>

namespace vantora {

QStringList ConfigPath::Segments(const QString& path) {
  return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// The last segment is the name: "\Session\\MediaSourceCount" gives the folder {"Session"} and the
// name "MediaSourceCount". A path without segments leaves both empty.
ConfigPath ConfigPath::Parse(const QString& path) {
  ConfigPath result;
  result.folder = Segments(path);
  if (!result.folder.isEmpty()) result.name = result.folder.takeLast();
  return result;
}

bool ParseWholeNumber(const QString& text, int& value) {
  // Leading blanks are accepted, as the platform's integer conversion does.
  qsizetype start = 0;
  while (start < text.size() && text.at(start) == QLatin1Char(' ')) ++start;
  bool ok = false;
  // Base 10 only: "12x", "0x10" and the overflowing "2147483648" fail, and value then keeps what
  // the caller put there.
  const int parsed = QStringView(text).mid(start).toInt(&ok, 10);
  if (ok) value = parsed;
  return ok;
}

// Uses the current locale's decimal separator, so 1234.5 becomes "1234,5" under a German locale.
// Group separators are left out so that they cannot be mistaken for a decimal mark on reading.
QString FormatFloat(double value) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'g', 15);
}

int ConfigStore::ReadInteger(const QString& path, int defaultValue) const {
  const StoredValue v = ReadValue(ConfigPath::Parse(path));
  switch (v.kind) {
    case StoredValue::Kind::Number: return v.number;
    case StoredValue::Kind::Text: {
      int parsed = 0;
      return ParseWholeNumber(v.text, parsed) ? parsed : defaultValue;
    }
    case StoredValue::Kind::Missing: break;
  }
  return defaultValue;
}

void ConfigStore::WriteInteger(const QString& path, int value) {
  if (readOnly_) return;
  WriteValue(ConfigPath::Parse(path), StoredValue::Number(value));
}

QString ConfigStore::ReadString(const QString& path, const QString& defaultValue) const {
  const StoredValue v = ReadValue(ConfigPath::Parse(path));
  // A number value reads as the default: session export relies on this to
  // tell numbers from texts.
  return v.kind == StoredValue::Kind::Text ? v.text : defaultValue;
}

void ConfigStore::WriteString(const QString& path, const QString& value) {
  if (readOnly_) return;
  WriteValue(ConfigPath::Parse(path), StoredValue::Text(value));
}

// The default travels through ReadString as text, so a missing value and one stored as a number
// both come back as the default. Text may also be a whole number: "0" is false, "2" is true.
bool ConfigStore::ReadBoolean(const QString& path, bool defaultValue) const {
  const QString text =
      ReadString(path, defaultValue ? QStringLiteral("TRUE") : QStringLiteral("FALSE")).toUpper();
  if (text == QLatin1String("TRUE") || text == QLatin1String("YES") || text == QLatin1String("Y"))
    return true;
  if (text == QLatin1String("FALSE") || text == QLatin1String("NO") || text == QLatin1String("N"))
    return false;
  int number = 0;
  return ParseWholeNumber(text, number) ? number != 0 : defaultValue;
}

void ConfigStore::WriteBoolean(const QString& path, bool value) {
  WriteString(path, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

// Only a missing value gives the default; text that no attempt can parse throws, so callers must
// expect ConfigStoreError.
double ConfigStore::ReadFloat(const QString& path, double defaultValue) const {
  const StoredValue v = ReadValue(ConfigPath::Parse(path));
  if (v.kind == StoredValue::Kind::Missing) return defaultValue;
  if (v.kind == StoredValue::Kind::Number) return v.number;
  // Values written on a system whose decimal separator is a comma read the
  // same as those written with a point.
  const QString text = v.text.trimmed();
  bool ok = false;
  for (const QString& candidate : {text, QString(text).replace(QLatin1Char(','), QLatin1Char('.'))}) {
    const double parsed = QLocale::c().toDouble(candidate, &ok);
    if (ok) return parsed;
  }
  const double parsed = QLocale().toDouble(text, &ok);
  if (!ok)
    throw ConfigStoreError(QStringLiteral("'%1' is not a valid floating point value").arg(v.text).toStdString());
  return parsed;
}

void ConfigStore::WriteFloat(const QString& path, double value) { WriteString(path, FormatFloat(value)); }

void ConfigStore::DeleteSubTree(const QString& folderPath) {
  if (readOnly_) return;
  const QStringList folder = ConfigPath::Segments(folderPath);
  // A path without segments would mean the store's root, so it is ignored rather than deleting all
  // settings.
  if (!folder.isEmpty()) DeleteFolder(folder);
}

QStringList ConfigStore::ListValues(const QString& folderPath) const {
  const QStringList folder = ConfigPath::Segments(folderPath);
  QStringList out;
  CollectValues(folder, folder.join(QLatin1Char('\\')), out);
  QStringList unique;
  QSet<QString> seen;
  // Paths that differ only in letter case count as one, and the first spelling is kept.
  for (const QString& p : out)
    if (!seen.contains(p.toCaseFolded())) {
      seen.insert(p.toCaseFolded());
      unique.append(p);
    }
  return unique;
}

void ConfigStore::CollectValues(const QStringList& folder, const QString& prefix, QStringList& out) const {
  FolderListing listing;
  if (!ListFolder(folder, listing)) return;
  // At the root the lead stays empty, so no path starts with a separator.
  const QString lead = prefix.isEmpty() ? QString() : prefix + QLatin1Char('\\');
  for (const QString& name : listing.values) out.append(lead + name);
  for (const QString& sub : listing.subfolders) CollectValues(folder + QStringList{sub}, lead + sub, out);
}

}  // namespace vantora
