/*
 * Copies one input to any number of outputs through a tee, keeping an unconnected output ready for
 * the next connection. PrepareConnect builds a queue branch for an output, PinConnected then adds
 * another free output if needed, and PinDisconnected removes the branch and any surplus output.
 */
#include "platform/graph/TeeFilter.h"

namespace vantora::detail {

void TeeFilter::Build() {
  tee_ = MakeBranchPoint(Bin(), nullptr);
  input_ = AddGhostPin(QStringLiteral("Input"), PinDirection::Input, {}, MediaType{}, StaticPad(tee_.get(), "sink"),
                       gst::CapsPtr(gst_caps_new_any()));
  AddFreeOutput();
}

// With nothing connected upstream the type is a default one.
MediaType TeeFilter::OutputType() const {
  PinPtr upstream = input_->ConnectedTo();
  return upstream ? upstream->Type() : MediaType{};
}

void TeeFilter::AddFreeOutput() {
  PinPtr upstream = input_->ConnectedTo();
  gst::CapsPtr caps(upstream && upstream->Pad().caps ? gst_caps_copy(upstream->Pad().caps.get()) : gst_caps_new_any());
  // The number only goes up, so a removed output's name is not used again.
  AddGhostPin(QStringLiteral("Output%1").arg(nextOutput_++), PinDirection::Output, {}, OutputType(), nullptr,
              std::move(caps));
}

MediaResult TeeFilter::PrepareConnect(Pin& pin) {
  if (pin.Direction() == PinDirection::Input) return hr::S_OK;
  auto branch = std::make_unique<PinBranch>(Bin());
  GstElement* queue = branch->Tap(tee_.get());
  // The pad must have its target before the branch starts to run.
  SetTarget(pin, StaticPad(queue, "src"));
  branch->SyncStates();
  branches_[&pin] = std::move(branch);
  return hr::S_OK;
}

void TeeFilter::PinConnected(Pin& pin) {
  if (pin.Direction() == PinDirection::Input) {
    // Outputs take the type of what feeds the tee.
    for (const PinPtr& p : Pins()) {
      if (p->Direction() != PinDirection::Output) continue;
      p->SetType(OutputType());
      PinPtr upstream = input_->ConnectedTo();
      if (upstream && upstream->Pad().caps) p->Pad().caps.reset(gst_caps_copy(upstream->Pad().caps.get()));
    }
    return;
  }
  // The pin just connected is not counted as free, whatever it reports at this point.
  for (const PinPtr& p : Pins())
    if (p->Direction() == PinDirection::Output && !p->IsConnected() && p.get() != &pin) return;
  AddFreeOutput();
}

void TeeFilter::PinDisconnected(Pin& pin) {
  if (pin.Direction() == PinDirection::Input) return;
  // The ghost pad lets go of the queue before erasing the branch destroys it.
  SetTarget(pin, nullptr);
  branches_.erase(&pin);
  // Keep exactly one free output.
  int free = 0;
  for (const PinPtr& p : Pins())
    if (p->Direction() == PinDirection::Output && !p->IsConnected()) ++free;
  if (free <= 1) return;
  for (const PinPtr& p : Pins())
    if (p.get() == &pin) {
      // The copy keeps the pin alive while it is taken out of the list being walked.
      PinPtr removed = p;
      RemoveGhostPin(removed);
      return;
    }
}

void TeeFilter::PrepareRun(bool graphIsLive) {
  for (auto& [pin, branch] : branches_) branch->SetLive(graphIsLive);
}

}  // namespace vantora::detail
