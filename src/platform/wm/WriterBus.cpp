/*
 * Takes the messages of the writer's pipeline in a sync handler, on the thread that posts them,
 * and drops them all, so none queue up for a main loop. Errors and warnings go first to the routed
 * outputs; an unclaimed one is logged, and an error may become the failure that Failure reports.
 */
#include "platform/wm/WriterBus.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "common/Log.h"
#include "platform/GstHandles.h"
#include "platform/wm/WriterOutput.h"

namespace vantora::wm {

struct WriterBus::State {
  std::mutex mutex;
  QString failure;
  std::vector<WriterOutput*> outputs;
};

namespace {

using SharedState = std::shared_ptr<WriterBus::State>;

GstBusSyncReply OnWriterBus(GstBus*, GstMessage* message, gpointer data) {
  // A sync handler that answers DROP must release the message itself.
  gst::MessagePtr owned(message);
  const GstMessageType type = GST_MESSAGE_TYPE(message);
  if (type != GST_MESSAGE_ERROR && type != GST_MESSAGE_WARNING) return GST_BUS_DROP;
  WriterBus::State& state = **static_cast<SharedState*>(data);
  {
    // Held while the outputs are asked, so Forget waits for a running TakeError. TakeError must
    // therefore not call back into this bus, as the mutex is not recursive.
    std::lock_guard lock(state.mutex);
    for (WriterOutput* output : state.outputs)
      if (output->TakeError(message)) return GST_BUS_DROP;
  }
  GError* rawError = nullptr;
  gchar* rawDebug = nullptr;
  if (type == GST_MESSAGE_ERROR) gst_message_parse_error(message, &rawError, &rawDebug);
  else gst_message_parse_warning(message, &rawError, &rawDebug);
  gst::ErrorPtr error(rawError);
  gst::CharPtr debug(rawDebug);
  const QString text = QString::fromUtf8(error ? error->message : "unknown failure");
  WriteLog(QStringLiteral("Err - ASF Writer: ") + (type == GST_MESSAGE_WARNING ? QStringLiteral("Warning: ") : QString()) +
           text);
  if (type == GST_MESSAGE_ERROR) {
    std::lock_guard lock(state.mutex);
    // Only the first error is kept until ClearFailure, since later ones often just follow from it.
    if (state.failure.isEmpty()) state.failure = text;
  }
  return GST_BUS_DROP;
}

void DropState(gpointer data) { delete static_cast<SharedState*>(data); }

}  // namespace

WriterBus::WriterBus(GstElement* pipeline) : pipeline_(pipeline), state_(std::make_shared<State>()) {
  gst::BusRef bus = gst::BusRef::Adopt(gst_element_get_bus(pipeline_));
  // The handler gets its own heap-held shared_ptr, which DropState deletes once the handler is
  // replaced.
  gst_bus_set_sync_handler(bus.get(), &OnWriterBus, new SharedState(state_), DropState);
}

// The pipeline is held by plain pointer and must still exist here.
WriterBus::~WriterBus() {
  gst::BusRef bus = gst::BusRef::Adopt(gst_element_get_bus(pipeline_));
  gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
}

void WriterBus::Route(WriterOutput* output) {
  std::lock_guard lock(state_->mutex);
  state_->outputs.push_back(output);
}

void WriterBus::Forget(WriterOutput* output) {
  std::lock_guard lock(state_->mutex);
  std::erase(state_->outputs, output);
}

QString WriterBus::Failure() const {
  std::lock_guard lock(state_->mutex);
  return state_->failure;
}

void WriterBus::ClearFailure() {
  std::lock_guard lock(state_->mutex);
  state_->failure.clear();
}

}  // namespace vantora::wm
