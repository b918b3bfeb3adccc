#pragma once

#include <QIcon>

namespace vantora {

// The program's icon for its windows and the notification area: a play
// sign sending waves on a blue tile. The same drawing as
// data/desktop/keldor-vantora.svg, which desktop menus use.
QIcon ProgramIcon();

}  // namespace vantora
