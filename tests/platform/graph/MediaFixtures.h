#pragma once

// Media files for graph tests, and a log folder of the test's own.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/MediaClips.h"

namespace vantora::test {

// Points the program folder (and so the log) at a fresh temporary folder.
class LogCapture {
 public:
  LogCapture();
  // The logged messages, without their time stamps.
  QStringList Lines() const;
  bool Contains(const QString& message) const;
  QString Folder() const { return dir_.path() + QLatin1Char('/'); }

 private:
  QTemporaryDir dir_;
};

}  // namespace vantora::test
