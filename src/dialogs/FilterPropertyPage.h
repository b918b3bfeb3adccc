#pragma once

// A filter's property page: the friendly name and, for each control
// interface the filter offers (picture amplifier, video standard, tuner,
// crossbar), its properties with their ranges and current values. Every
// control acts on the device at once, as the settings dialog's do.

#include <QDialog>

#include "platform/graph/Filter.h"

namespace vantora {

class FilterPropertyPage : public QDialog {
  Q_OBJECT

 public:
  FilterPropertyPage(QWidget* parent, const FilterPtr& filter);
  // The filter offers one of the interfaces the page shows.
  static bool HasPage(const FilterPtr& filter);
};

}  // namespace vantora
