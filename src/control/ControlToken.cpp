/*
 * Makes, stores, loads and compares the token that a control request must carry. The token lives
 * in one file in the settings folder; the running program calls LoadOrCreate, while the client
 * calls Load, which never makes one. Both read through Load, so the same test decides what counts
 * as a token.
 */
#include "control/ControlToken.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantora {
namespace {

// Printable and safe in a header: the random bytes in hexadecimal.
std::optional<QByteArray> RandomToken(QString& error) {
  unsigned char bytes[ControlToken::kRandomBytes];
  std::size_t got = 0;
  // getrandom may be interrupted or give fewer bytes than asked, so the loop goes on until the
  // buffer is full.
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = QStringLiteral("no random bytes for the control token: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
      return std::nullopt;
    }
    got += static_cast<std::size_t>(n);
  }
  return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex();
}

// Hexadecimal doubles the length, so 16 bytes would just reach this minimum of 32 characters.
bool Plausible(const QByteArray& token) { return token.size() >= 32 && !token.contains(' '); }

}  // namespace

QString ControlToken::PathIn(const QString& settingsFolder) {
  return QDir(settingsFolder).filePath(QStringLiteral("control-token"));
}

std::optional<ControlToken> ControlToken::Load(const QString& settingsFolder) {
  QFile file(PathIn(settingsFolder));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Trimming drops the newline that LoadOrCreate writes after the token; left in, it would make
  // every comparison fail.
  const QByteArray token = file.read(1024).trimmed();
  if (!Plausible(token)) return std::nullopt;
  return ControlToken(token);
}

std::optional<ControlToken> ControlToken::LoadOrCreate(const QString& settingsFolder, QString& error) {
  const QString path = PathIn(settingsFolder);
  if (QFile::exists(path)) {
    // Whoever made it, only the owner may read it from now on.
    ::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR);
    // A file that exists but holds no usable token is reported and never overwritten.
    if (auto token = Load(settingsFolder)) return token;
    error = QStringLiteral("the control token file %1 cannot be read or holds no token").arg(path);
    return std::nullopt;
  }
  const std::optional<QByteArray> made = RandomToken(error);
  if (!made) return std::nullopt;
  QDir().mkpath(settingsFolder);
  // Created owner-only: the token is never readable by others, not even
  // for a moment.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  // O_EXCL makes this fail when the file has appeared since the check above, so another process's
  // token is not replaced.
  if (fd < 0) {
    error = QStringLiteral("the control token file %1 cannot be made: %2")
                .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return std::nullopt;
  }
  const QByteArray line = *made + '\n';
  const bool written = ::write(fd, line.constData(), static_cast<std::size_t>(line.size())) == line.size();
  ::close(fd);
  if (!written) {
    // A partial file left behind would be found by the next start and could be refused there or
    // taken for a whole token.
    QFile::remove(path);
    error = QStringLiteral("the control token file %1 cannot be written").arg(path);
    return std::nullopt;
  }
  return ControlToken(*made);
}

bool ControlToken::Matches(const QByteArray& offered) const {
  // Every byte of the longer is looked at, whatever differs first.
  const qsizetype length = std::max(offered.size(), value_.size());
  // Unequal lengths set a bit that the loop can only add to, so "ab" never matches "abc" even
  // though the shorter one is padded with zeros.
  unsigned char difference = offered.size() == value_.size() ? 0 : 1;
  for (qsizetype i = 0; i < length; ++i) {
    const unsigned char a = i < offered.size() ? static_cast<unsigned char>(offered[i]) : 0;
    const unsigned char b = i < value_.size() ? static_cast<unsigned char>(value_[i]) : 0;
    difference |= a ^ b;
  }
  return difference == 0;
}

}  // namespace vantora
