/*
 * Accepts more numbers than there are ports and leaves the judging to Problem, which reads the
 * text so that an emptied box counts as missing.
 */
#include "dialogs/PortBox.h"

#include <algorithm>

namespace vantora {

PortBox::PortBox(QWidget* parent) : QSpinBox(parent) {
  // Room for every five-digit number, so none is cut while it is typed.
  setRange(0, 99999);
}

std::optional<QString> PortBox::Problem() const {
  bool number = false;
  const int typed = cleanText().toInt(&number);
  if (number && typed >= kLowest && typed <= kHighest) return std::nullopt;
  const QString range = QStringLiteral("a port is a number from %1 to %2.").arg(kLowest).arg(kHighest);
  if (!number) return QStringLiteral("The port number is missing: ") + range;
  return QStringLiteral("Port %1 is out of range: ").arg(typed) + range;
}

// Clamping brings an outside number back to a port: one step down from 70000 gives 65535, not
// 69999.
void PortBox::stepBy(int steps) { setValue(std::clamp(value() + steps, kLowest, kHighest)); }

QAbstractSpinBox::StepEnabled PortBox::stepEnabled() const {
  StepEnabled enabled = StepNone;
  if (value() < kHighest) enabled |= StepUpEnabled;
  if (value() > kLowest) enabled |= StepDownEnabled;
  return enabled;
}

}  // namespace vantora
