/*
 * Keeps the pins, interfaces and framework element of one processing block; its graph is a plain
 * pointer that AttachToGraph sets and DetachFromGraph clears.
 */
#include "platform/graph/Filter.h"

#include <algorithm>

#include "platform/graph/GstParts.h"

namespace vantora {

Filter::Filter(QString defaultName, std::unique_ptr<detail::FilterElement> element)
    : defaultName_(std::move(defaultName)), element_(std::move(element)) {}

Filter::~Filter() {
  // The framework requires an element to be in the NULL state before its last reference goes.
  if (element_ && element_->element) gst_element_set_state(element_->element.get(), GST_STATE_NULL);
}

void Filter::AttachToGraph(Graph* graph, const QString& name) {
  graph_ = graph;
  name_ = name;
}

void Filter::DetachFromGraph() {
  graph_ = nullptr;
  name_.clear();
}

// Like AddPin, this needs a shared pointer that already owns the filter: call it from Build or
// later, not from a constructor.
void Filter::AddInterface(std::shared_ptr<FilterInterface> item) { interfaces_.Add(std::move(item), shared_from_this()); }

PinPtr Filter::AddPin(const QString& name, PinDirection direction, PinCategory category, const MediaType& type,
                      std::unique_ptr<detail::PinPad> pad) {
  auto pin = std::make_shared<Pin>(shared_from_this(), name, direction, category, type, std::move(pad));
  pins_.push_back(pin);
  return pin;
}

void Filter::RemovePin(const PinPtr& pin) { pins_.erase(std::remove(pins_.begin(), pins_.end(), pin), pins_.end()); }

}  // namespace vantora
