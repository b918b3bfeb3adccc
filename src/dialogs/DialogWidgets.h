#pragma once

#include <QLabel>
#include <QString>

namespace vantora::dialog {

// A control with the object name tests and skins find it by.
template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

inline QLabel* Caption(const char* text) { return new QLabel(QString::fromLatin1(text)); }

}  // namespace vantora::dialog
