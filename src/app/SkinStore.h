#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vantora {

// SkinStore1: the collection of seven built-in skins, style sheets read
// from the "skins" folder beside the program. Skin k of the settings
// (1..7) is item k - 1.
class SkinStore {
 public:
  explicit SkinStore(QString folder);

  static const QStringList& Names();  // "Cool Skin", ..., "Aqua"
  static int Count() { return static_cast<int>(Names().size()); }

  // The style sheet of item `index`, its pictures named by their place in
  // the skins folder; nothing for an index beyond the collection or a file
  // that cannot be read.
  std::optional<QString> StyleSheet(int index) const;
  QString FilePath(int index) const;

 private:
  QString folder_;
};

}  // namespace vantora
