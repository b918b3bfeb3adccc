/*
 * Constructs pins, cutting names to 128 characters; the destructor is defined here because
 * deleting `pad_` needs the complete PinPad type.
 */
#include "platform/graph/Pin.h"

#include "platform/graph/GstParts.h"

namespace vantora {

Pin::Pin(const FilterPtr& owner, QString name, PinDirection direction, PinCategory category, MediaType type,
         std::unique_ptr<detail::PinPad> pad)
    : owner_(owner),
      name_(name.left(128)),
      direction_(direction),
      category_(category),
      type_(type),
      pad_(std::move(pad)) {}

Pin::~Pin() = default;

}  // namespace vantora
