#pragma once

#include <gst/gst.h>

#include <QString>

#include <memory>

namespace vantora::wm {

class WriterOutput;

// The bus of the writer's own pipeline: every error and warning is logged,
// an output that claims one as its own (a saved part that cannot be
// written) handles it, and the first other error is kept as the writer's
// failure. The handler runs on streaming threads; what it reads is owned by
// the handler itself.
class WriterBus {
 public:
  explicit WriterBus(GstElement* pipeline);
  ~WriterBus();
  WriterBus(const WriterBus&) = delete;
  WriterBus& operator=(const WriterBus&) = delete;

  // Asked about every error from now on; once Forget returns it never is.
  void Route(WriterOutput* output);
  void Forget(WriterOutput* output);

  // Why the pipeline stopped; empty while it runs.
  QString Failure() const;
  void ClearFailure();

  struct State;

 private:
  GstElement* pipeline_;
  std::shared_ptr<State> state_;
};

}  // namespace vantora::wm
