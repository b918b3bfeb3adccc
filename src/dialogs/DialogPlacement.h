#pragma once

class QWidget;

namespace vantora {

// Moves a dialog beside its parent's window, right of it or else left of
// it, so that the window stays visible; centred on the screen when neither
// side has room or there is no parent.
void PlaceBesideParent(QWidget& dialog);

}  // namespace vantora
