// An interface language file: text that anyone can drop into the program's
// language folder. The first line names the section and key looked up
// ("section|key"), the rest is the file.

#include <QByteArray>
#include <QTextStream>

#include "FuzzCheck.h"
#include "config/LanguageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype lineEnd = bytes.indexOf('\n');
  const QString query = QString::fromUtf8(bytes.left(lineEnd < 0 ? 0 : lineEnd));
  const qsizetype bar = query.indexOf(u'|');
  const QString section = bar < 0 ? QStringLiteral("Messages") : query.left(bar);
  const QString key = bar < 0 ? query : query.mid(bar + 1);
  QByteArray file = bytes.mid(lineEnd + 1);
  QTextStream text(&file, QIODeviceBase::ReadOnly);
  // Blanks around it: no value read from the file can look like it.
  const QString missing = QStringLiteral(" missing ");
  const QString value = vantora::ReadProfileString(text, section, key, missing);
  FUZZ_CHECK(value == missing || value == value.trimmed());
  return 0;
}
