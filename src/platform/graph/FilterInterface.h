#pragma once

#include <memory>
#include <vector>

#include "platform/graph/MediaType.h"

namespace vantora {

// Base of every control interface a filter or pin offers (tuner, crossbar,
// stream format ...). The owner is the filter that carries it.
class FilterInterface {
 public:
  virtual ~FilterInterface() = default;
  FilterPtr OwnerFilter() const { return owner_.lock(); }

 private:
  friend class InterfaceSet;
  std::weak_ptr<Filter> owner_;
};

// The interfaces of one filter or pin, asked for by type.
class InterfaceSet {
 public:
  void Add(std::shared_ptr<FilterInterface> item, const FilterPtr& owner) {
    item->owner_ = owner;
    items_.push_back(std::move(item));
  }
  template <typename I>
  std::shared_ptr<I> Query() const {
    for (const auto& item : items_)
      if (auto found = std::dynamic_pointer_cast<I>(item)) return found;
    return {};
  }

 private:
  std::vector<std::shared_ptr<FilterInterface>> items_;
};

}  // namespace vantora
