#pragma once

// A filter's property page: the friendly name and, for each control
// interface the filter offers (picture amplifier, video standard, tuner,
// crossbar), its properties with their ranges and current values. Picture
// levels are set on the device as the sliders move.

#include <QDialog>

#include "platform/graph/Filter.h"

namespace vantora {

class FilterPropertyPage : public QDialog {
  Q_OBJECT

 public:
  FilterPropertyPage(QWidget* parent, const FilterPtr& filter);
};

}  // namespace vantora
