#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vantora {

// The bearer token of the control interface, kept owner-only in the
// settings folder. Its value is never logged.
class ControlToken {
 public:
  static constexpr int kRandomBytes = 32;

  // The token file in `settingsFolder`.
  static QString PathIn(const QString& settingsFolder);
  // The stored token, or a new one made and stored (mode 0600) when none
  // is; nothing, with `error` set, when it can be neither read nor made.
  static std::optional<ControlToken> LoadOrCreate(const QString& settingsFolder, QString& error);
  // The stored token; nothing when there is none or it cannot be read.
  static std::optional<ControlToken> Load(const QString& settingsFolder);

  const QByteArray& Value() const { return value_; }
  // Compares in time independent of where `offered` differs.
  bool Matches(const QByteArray& offered) const;

 private:
  explicit ControlToken(QByteArray value) : value_(std::move(value)) {}
  QByteArray value_;
};

}  // namespace vantora
