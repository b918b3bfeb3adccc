#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "platform/Result.h"
#include "platform/graph/FilterInterface.h"
#include "platform/graph/MediaType.h"
#include "platform/graph/Pin.h"

namespace vantora {

class Graph;

namespace detail {
struct FilterElement;
}

// A processing block of a graph: named within its graph, with pins and the
// control interfaces it offers. Device filters may carry companion filters
// (tuner, crossbars, TV audio) that sit upstream of them, as the drivers of
// capture cards expose them.
class Filter : public std::enable_shared_from_this<Filter> {
 public:
  virtual ~Filter();
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;

  // The name in the graph, or the default name while the filter is in none.
  QString Name() const { return name_.isEmpty() ? defaultName_ : name_; }
  QString DefaultName() const { return defaultName_; }
  Graph* GraphOwner() const { return graph_; }

  const std::vector<PinPtr>& Pins() const { return pins_; }
  const std::vector<FilterPtr>& UpstreamCompanions() const { return companions_; }

  template <typename I>
  std::shared_ptr<I> Query() const {
    return interfaces_.Query<I>();
  }

  // Platform side.
  detail::FilterElement& Element() const { return *element_; }
  // A live filter produces data on its own clock (devices).
  virtual bool IsLive() const { return false; }
  // Called before the pin is linked; builds what the pin needs inside the filter.
  virtual MediaResult PrepareConnect(Pin&) { return hr::S_OK; }
  virtual void PinConnected(Pin&) {}
  // Called after the pin was unlinked; releases what PrepareConnect built.
  virtual void PinDisconnected(Pin&) {}
  virtual void PrepareRun(bool /*graphIsLive*/) {}

  // Filters are made by MakeFilter, which calls Build once the filter is
  // owned by a shared pointer, so pins can refer back to it.
  template <typename F, typename... Args>
  friend std::shared_ptr<F> MakeFilter(Args&&... args);

  void AttachToGraph(Graph* graph, const QString& name);
  void DetachFromGraph();
  void AddCompanion(FilterPtr companion) { companions_.push_back(std::move(companion)); }
  void AddInterface(std::shared_ptr<FilterInterface> item);

 protected:
  Filter(QString defaultName, std::unique_ptr<detail::FilterElement> element);
  virtual void Build() {}
  PinPtr AddPin(const QString& name, PinDirection direction, PinCategory category, const MediaType& type,
                std::unique_ptr<detail::PinPad> pad);
  void RemovePin(const PinPtr& pin);

 private:
  QString defaultName_;
  QString name_;
  Graph* graph_ = nullptr;
  std::vector<PinPtr> pins_;
  std::vector<FilterPtr> companions_;
  InterfaceSet interfaces_;
  std::unique_ptr<detail::FilterElement> element_;
};

template <typename F, typename... Args>
std::shared_ptr<F> MakeFilter(Args&&... args) {
  auto filter = std::shared_ptr<F>(new F(std::forward<Args>(args)...));
  static_cast<Filter*>(filter.get())->Build();
  return filter;
}

}  // namespace vantora
