/*
 * Builds the GStreamer elements behind a pin when the pin is joined and drops them when it is
 * separated. AddBranchPin files a builder under the pin, PrepareConnect runs it and keeps the
 * branch, and PinDisconnected releases it. PrepareRun reaches only branches that exist at that
 * moment. The picture and tone helpers make producers that end in a tee.
 */
#include "platform/graph/LiveSource.h"

namespace vantora::detail {

PinPtr LiveSource::AddBranchPin(const QString& name, PinDirection direction, PinCategory category,
                                const MediaType& type, BranchBuilder builder) {
  PinPtr pin = AddGhostPin(name, direction, category, type, nullptr);
  entries_[pin.get()] = PinEntry{std::move(builder), nullptr};
  return pin;
}

// Pins without a builder succeed untouched. If the builder returns null, the local unique_ptr
// destroys the half-made branch and the entry stays as it was.
MediaResult LiveSource::PrepareConnect(Pin& pin) {
  auto entry = entries_.find(&pin);
  if (entry == entries_.end()) return hr::S_OK;
  auto branch = std::make_unique<PinBranch>(Bin());
  GstPad* pad = entry->second.builder(*branch);
  if (!pad) return hr::VFW_E_CANNOT_CONNECT;
  SetTarget(pin, pad);
  branch->SyncStates();
  entry->second.branch = std::move(branch);
  return hr::S_OK;
}

void LiveSource::PinDisconnected(Pin& pin) {
  auto entry = entries_.find(&pin);
  if (entry == entries_.end()) return;
  // The ghost pad lets go of its target before the branch that holds it is destroyed. Graph::Link
  // also comes here to undo a failed join.
  SetTarget(pin, nullptr);
  entry->second.branch.reset();
}

void LiveSource::PrepareRun(bool graphIsLive) {
  for (auto& [pin, entry] : entries_)
    if (entry.branch) entry.branch->SetLive(graphIsLive);
}

LiveSource::PictureSource LiveSource::AddPictureSource(int width, int height, std::function<QStringList()> lines) {
  PictureSource p{};
  p.source = AddElement("videotestsrc");
  g_object_set(p.source, "is-live", TRUE, "horizontal-speed", 2, nullptr);
  p.caps = AddElement("capsfilter");
  SetPictureCaps(p.caps, width, height);
  p.balance = AddElement("videobalance");
  p.tee = MakeBranchPoint(Bin(), nullptr).get();
  gst_element_link_many(p.source, p.caps, p.balance, p.tee, nullptr);
  // The stamp works on the capsfilter's output, ahead of videobalance, so picture adjustments
  // affect the written lines too. stamps_ keeps it alive with the filter.
  stamps_.push_back(std::make_unique<PictureStamp>(StaticPad(p.caps, "src"), std::move(lines)));
  return p;
}

void LiveSource::SetPictureCaps(GstElement* capsFilter, int width, int height) {
  gst::CapsPtr caps(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, width,
                                        "height", G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION, 25, 1, nullptr));
  g_object_set(capsFilter, "caps", caps.get(), nullptr);
}

// Returns the tee to branch from and hands the generator back through `tone`, which must not be
// null.
GstElement* LiveSource::AddToneSource(double frequency, GstElement** tone) {
  *tone = AddElement("audiotestsrc");
  g_object_set(*tone, "is-live", TRUE, "freq", frequency, "volume", 0.2, nullptr);
  GstElement* filter = AddElement("capsfilter");
  gst::CapsPtr caps(gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT, 48000,
                                        "channels", G_TYPE_INT, 2, nullptr));
  g_object_set(filter, "caps", caps.get(), nullptr);
  GstElement* tee = MakeBranchPoint(Bin(), nullptr).get();
  gst_element_link_many(*tone, filter, tee, nullptr);
  return tee;
}

}  // namespace vantora::detail
