/*
 * Finds the demo clip or makes it, trying the program's folder, then the data folder, and only
 * then encoding a new one. The result holds either a path or an error, never both.
 */
#include "app/DemoClip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/ProgramFolder.h"
#include "common/UserFolders.h"
#include "platform/DemoClipMaker.h"

namespace vantora {

DemoClip ProvideDemoClip(const std::function<void(const QString&)>& say) {
  const QString beside = ProgramFolder() + QStringLiteral("demo/demo.mkv");
  if (QFileInfo::exists(beside)) return {beside, {}};
  const QString own = DataFolder() + QStringLiteral("demo/demo.mkv");
  if (QFileInfo::exists(own)) return {own, {}};

  if (!QDir().mkpath(QFileInfo(own).absolutePath()))
    return {{}, QStringLiteral("The demo clip cannot be made: the folder %1 cannot be created.")
                    .arg(QFileInfo(own).absolutePath())};
  say(QStringLiteral("Making the demo clip %1 (first run only) ...").arg(own));
  // Written under a name of its own and renamed when complete, so an
  // interrupted run or a second copy never plays half a clip.
  const QString part = own + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
  // Blocks until the clip is written; an empty text means success.
  const QString failure = MakeDemoClip(part);
  if (!failure.isEmpty()) {
    QFile::remove(part);
    return {{}, QStringLiteral("The demo clip cannot be made: %1.").arg(failure)};
  }
  // QFile::rename does not replace an existing file. If another copy of the program finished
  // first, this fails, the part is deleted and the other's clip is used.
  if (!QFile::rename(part, own)) {
    QFile::remove(part);
    if (!QFileInfo::exists(own))
      return {{}, QStringLiteral("The demo clip cannot be made: %1 cannot be written.").arg(own)};
  }
  return {own, {}};
}

}  // namespace vantora
