#include "platform/wm/SavedFileName.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFileInfo>

#include <cerrno>

namespace vantora::wm {
namespace {

// More copies of one name than anyone keeps in a folder.
constexpr int kMaxCopies = 9999;
constexpr int kMaxParts = 99999;

enum class Created { Yes, Taken, Refused };

// Creates the file only when nothing is there: of two writers asking at
// once, one gets it.
Created CreateNew(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    return Created::Yes;
  }
  return errno == EEXIST ? Created::Taken : Created::Refused;
}

}  // namespace

SavedFileName::SavedFileName(const QString& wanted) {
  const QString name = QFileInfo(wanted).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // ".wmv" alone is an extension with an empty name.
  extension_ = dot >= 0 ? name.mid(dot) : QString();
  stem_ = wanted.chopped(extension_.size());
}

SavedFileName::Claim SavedFileName::ClaimFirst(const QString& tail) {
  for (int copy = 1; copy <= kMaxCopies; ++copy) {
    const QString stem = copy == 1 ? stem_ : stem_ + QStringLiteral(" (%1)").arg(copy);
    const QString path = stem + tail;
    const Created created = CreateNew(path);
    if (created == Created::Taken) continue;
    copyStem_ = stem;
    return {path, created == Created::Yes, copy == 1 ? QString() : stem_ + tail};
  }
  return {};
}

QString SavedFileName::PartTail() const {
  return QStringLiteral("_%1").arg(part_, 3, 10, QLatin1Char('0')) + extension_;
}

SavedFileName::Claim SavedFileName::ClaimWhole() { return ClaimFirst(extension_); }

SavedFileName::Claim SavedFileName::ClaimPart() {
  if (part_ == 0) {
    part_ = 1;
    return ClaimFirst(PartTail());
  }
  while (part_ < kMaxParts) {
    ++part_;
    const QString path = copyStem_ + PartTail();
    const Created created = CreateNew(path);
    if (created != Created::Taken) return {path, created == Created::Yes, {}};
  }
  return {};
}

}  // namespace vantora::wm
