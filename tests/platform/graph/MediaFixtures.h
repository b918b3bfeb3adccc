#pragma once

// Small media files made with the framework at test time, and a log folder
// of the test's own.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vantora::test {

// A file with 2 s of 320x240 pictures at 25 fps and stereo sound (AVI).
QString MakeVideoFile(const QString& folder);
// A file with 2 s of sound only (WAV).
QString MakeAudioFile(const QString& folder);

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
