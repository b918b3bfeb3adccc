#pragma once

#include <QString>

#include <functional>

namespace vantora {

// The clip the demo session plays: the one a build puts beside the program
// (demo/demo.mkv), else the user's own copy in the data folder, made on
// first use. `say` tells the user while a copy is being made.
struct DemoClip {
  QString path;   // empty when there is none
  QString error;  // why there is none
};
DemoClip ProvideDemoClip(const std::function<void(const QString&)>& say);

}  // namespace vantora
