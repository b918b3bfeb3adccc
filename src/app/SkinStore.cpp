/*
 * Finds the built-in skins by index and reads their style sheets from the skins folder. The
 * display names and the file names are two parallel lists, and the index ties them together.
 */
#include "app/SkinStore.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace vantora {
namespace {

const QStringList& FileNames() {
  // Must keep the order of Names(): item 3 is "Vista XP" there and VistaXP.qss here.
  static const QStringList names{QStringLiteral("CoolSkin.qss"),    QStringLiteral("LightWhite.qss"),
                                 QStringLiteral("LonghornBlue.qss"), QStringLiteral("VistaXP.qss"),
                                 QStringLiteral("LightGreen.qss"),   QStringLiteral("LightSilver.qss"),
                                 QStringLiteral("Aqua.qss")};
  return names;
}

}  // namespace

SkinStore::SkinStore(QString folder) : folder_(std::move(folder)) {}

const QStringList& SkinStore::Names() {
  static const QStringList names{QStringLiteral("Cool Skin"),    QStringLiteral("Light White"),
                                 QStringLiteral("Longhorn Blue"), QStringLiteral("Vista XP"),
                                 QStringLiteral("Light Green"),  QStringLiteral("Light Silver"),
                                 QStringLiteral("Aqua")};
  return names;
}

QString SkinStore::FilePath(int index) const {
  // QStringList::at requires a valid index, so others get an empty path.
  if (index < 0 || index >= Count()) return {};
  return QDir(folder_).filePath(FileNames().at(index));
}

std::optional<QString> SkinStore::StyleSheet(int index) const {
  if (index < 0 || index >= Count()) return std::nullopt;
  QFile file(FilePath(index));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
  // A picture named relative to the skin ("url(arrows/x.png)") is found in
  // the skins folder, whatever the working folder.
  static const QRegularExpression relativeUrl(QStringLiteral("url\\((?![/:])"));
  // The pattern leaves out addresses that begin with "/" or ":", which are absolute paths and Qt
  // resources. With the folder /opt/skins, "url(arrows/x.png)" becomes
  // "url(/opt/skins/arrows/x.png)", while "url(:/x.png)" stays as it is.
  return QString::fromUtf8(file.readAll()).replace(relativeUrl, QStringLiteral("url(") + folder_ + u'/');
}

}  // namespace vantora
