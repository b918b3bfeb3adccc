/*
 * Sends the program's log to a temporary folder and reads it back from the file on each query, so
 * a test sees the lines written up to that moment.
 */
#include "MediaFixtures.h"

#include <QFile>

#include "common/Log.h"
#include "common/ProgramFolder.h"

namespace vantora::test {

LogCapture::LogCapture() {
  SetProgramFolder(Folder());
  SetLogEnabled(true);
}

QStringList LogCapture::Lines() const {
  QFile file(Folder() + QStringLiteral("Vantora.log"));
  // No log file yet counts as no messages.
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList messages;
  // Each line is "H:MM:SS.mmm: " and the message.
  for (const QString& line : QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    messages << line.mid(line.indexOf(QStringLiteral(": ")) + 2);
  return messages;
}

bool LogCapture::Contains(const QString& text) const {
  for (const QString& line : Lines())
    if (line == text) return true;
  return false;
}

}  // namespace vantora::test
