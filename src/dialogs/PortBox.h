#pragma once

#include <QSpinBox>

#include <optional>

namespace vantora {

// A box for a broadcast port. A number above the highest port stays as
// typed (a plain spin box would drop its last digit, 70000 becoming 7000
// without a word); where the box is saved, Problem() says why it is no
// port. The arrows stay within the ports.
class PortBox final : public QSpinBox {
 public:
  static constexpr int kLowest = 1;
  static constexpr int kHighest = 65535;

  explicit PortBox(QWidget* parent = nullptr);

  // Nothing for a port; else the sentence that says why the box holds none.
  std::optional<QString> Problem() const;

  void stepBy(int steps) override;

 protected:
  StepEnabled stepEnabled() const override;
};

}  // namespace vantora
