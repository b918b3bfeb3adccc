#pragma once

#include <QString>

#include <memory>

#include "platform/graph/FilterInterface.h"
#include "platform/graph/MediaType.h"

namespace vantora {

namespace detail {
struct PinPad;
}

// One connection point of a filter: a direction, a name (at most 128
// characters), a category and a media type, and the pin it is connected to.
class Pin {
 public:
  Pin(const FilterPtr& owner, QString name, PinDirection direction, PinCategory category, MediaType type,
      std::unique_ptr<detail::PinPad> pad);
  ~Pin();
  Pin(const Pin&) = delete;
  Pin& operator=(const Pin&) = delete;

  QString Name() const { return name_; }
  PinDirection Direction() const { return direction_; }
  PinCategory Category() const { return category_; }
  MajorType Major() const { return type_.major; }
  const MediaType& Type() const { return type_; }
  FilterPtr Owner() const { return owner_.lock(); }
  PinPtr ConnectedTo() const { return peer_.lock(); }
  bool IsConnected() const { return static_cast<bool>(peer_.lock()); }

  template <typename I>
  std::shared_ptr<I> Query() const {
    return interfaces_.Query<I>();
  }

  // Platform side: the framework pad and the bookkeeping of the graph.
  detail::PinPad& Pad() const { return *pad_; }
  void SetType(const MediaType& type) { type_ = type; }
  void SetPeer(const PinPtr& peer) { peer_ = peer; }
  void AddInterface(std::shared_ptr<FilterInterface> item) { interfaces_.Add(std::move(item), Owner()); }

 private:
  std::weak_ptr<Filter> owner_;
  QString name_;
  PinDirection direction_;
  PinCategory category_;
  MediaType type_;
  std::weak_ptr<Pin> peer_;
  InterfaceSet interfaces_;
  std::unique_ptr<detail::PinPad> pad_;
};

}  // namespace vantora
