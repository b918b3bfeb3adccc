#include "config/SessionFile.h"

#include <QFileInfo>

#include "common/Log.h"
#include "config/Keys.h"
#include "config/XmlFileConfigStore.h"

namespace vantora {
namespace {

const QString kDefValue = QStringLiteral("DEFVALUE");
const QString kDword = QStringLiteral("_DWORD");

// Secrets live outside "Session" (keys::SecretsKey) and never travel in a
// session file, which may be mailed around: a password that an older
// version left below "Session" is not exported, nor one typed into a file.
// Also a value below one of them: that is where the secrets' own folder
// keeps one per account.
bool IsSecret(const QString& path) {
  for (const QString& name : {QString(keys::RelayPassword), QString(keys::RtmpStreamKey)}) {
    if (path.endsWith(name, Qt::CaseInsensitive) || path.contains(name + QLatin1Char('\\'), Qt::CaseInsensitive))
      return true;
  }
  return false;
}

// Leaves the session-file store idle (no file, read-only) however the
// operation ended.
class IdleAfter {
 public:
  explicit IdleAfter(XmlFileConfigStore& store) : store_(store) {}
  IdleAfter(const IdleAfter&) = delete;
  IdleAfter& operator=(const IdleAfter&) = delete;
  ~IdleAfter() {
    try {
      store_.SetFileName(QString());
    } catch (...) {
      // An empty name loads nothing and cannot fail.
    }
    store_.SetReadOnly(true);
  }

 private:
  XmlFileConfigStore& store_;
};

}  // namespace

void ExportSession(ConfigStore& inifile, XmlFileConfigStore& sessionFile, const QString& path) {
  IdleAfter idle(sessionFile);
  sessionFile.SetAutoFlush(false);
  sessionFile.SetFileName(path);
  sessionFile.SetReadOnly(false);

  const QStringList values = inifile.ListValues(keys::Session);
  sessionFile.DeleteSubTree(keys::Session);
  // Written even when empty, so a session without sources loads again.
  sessionFile.CreateFolder(keys::Session);
  for (const QString& p : values) {
    if (IsSecret(p)) continue;
    const QString text = inifile.ReadString(p, kDefValue);
    if (text != kDefValue)
      sessionFile.WriteString(p, text);
    else
      sessionFile.WriteInteger(p + kDword, inifile.ReadInteger(p, -1001));
  }
  sessionFile.Flush();
}

int ImportSession(ConfigStore& inifile, XmlFileConfigStore& sessionFile, const QString& path) {
  IdleAfter idle(sessionFile);
  if (!QFileInfo(path).isFile())
    throw ConfigStoreError(QStringLiteral("The session file %1 cannot be found.").arg(path).toStdString());
  sessionFile.SetReadOnly(true);
  sessionFile.SetFileName(path);
  const bool hasSession = sessionFile.HasFolder(keys::Session) ||
                          sessionFile.ReadString(keys::Session, kDefValue) != kDefValue;
  if (!hasSession)
    throw ConfigStoreError(
        QStringLiteral("%1 is not a Keldor Vantora session: it has no Session element.").arg(path).toStdString());

  const QStringList values = sessionFile.ListValues(keys::Session);
  inifile.DeleteSubTree(keys::Session);
  for (const QString& p : values) {
    if (IsSecret(p)) continue;
    const qsizetype dword = p.indexOf(kDword);
    if (dword >= 0) {
      QString q = p;
      q.remove(dword, kDword.size());
      inifile.WriteInteger(q, sessionFile.ReadInteger(p, -1001));
    } else {
      inifile.WriteString(p, sessionFile.ReadString(p, kDefValue));
    }
  }

  int count = inifile.ReadInteger(keys::MediaSourceCount, 0);
  if (count <= 0) return 0;
  if (count > keys::MaxMediaSources) {
    count = keys::MaxMediaSources;
    inifile.WriteInteger(keys::MediaSourceCount, count);
  }
  WriteLog(QStringLiteral("Inf - Loading Mediasources from: ") + QFileInfo(path).fileName());
  WriteLog(QStringLiteral("Inf - MediaSources count: ") + QString::number(inifile.ReadInteger(keys::MediaSourceCount, 0)));
  return count;
}

}  // namespace vantora
