#pragma once

#include <QString>

namespace vantora::wm {

// Where a saved broadcast's file goes. A file that is there, finished or
// still being written by another source or another program, is never taken
// over: the copy goes to the first free name with a copy number, "name
// (2).wmv", "name (3).wmv", ..., and split parts keep the name of their
// copy ("name (2)_001.wmv"). A name is claimed by creating its file new,
// which the system grants to one writer only.
class SavedFileName {
 public:
  struct Claim {
    QString path;          // empty: every copy name is taken
    bool created = false;  // false: the folder refused the file, whose writing then says why
    QString taken;         // the name asked for, when a file was there
  };

  // `wanted` is the file asked for, ending in its extension (".wmv").
  explicit SavedFileName(const QString& wanted);

  // The file of a whole copy: `wanted` or its first free copy name.
  Claim ClaimWhole();
  // The next part of a split copy: the first part picks the copy name as
  // ClaimWhole does, later parts go on with it ("_002", ...), passing over
  // numbers that are taken.
  Claim ClaimPart();

 private:
  Claim ClaimFirst(const QString& tail);
  QString PartTail() const;

  QString stem_;       // the wanted path without its extension
  QString extension_;  // ".wmv"
  QString copyStem_;   // the stem the parts go on with, once chosen
  int part_ = 0;
};

}  // namespace vantora::wm
