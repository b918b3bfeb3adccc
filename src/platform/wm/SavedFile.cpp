#include "platform/wm/SavedFile.h"

#include <gst/video/video.h>

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <condition_variable>
#include <utility>

#include "common/Log.h"
#include "platform/wm/AsfParse.h"
#include "platform/wm/PipelineBuilder.h"

namespace vantora::wm {
namespace {

// Each input holds this much encoded data, so a part being finished never
// holds back the network output drawing from the same tees.
constexpr guint64 kInputQueueTime = 3 * GST_SECOND;
// A part due by time asks the encoder for its key frame this early, so the
// key frame that begins the next part comes close to the time asked for.
constexpr GstClockTime kKeyLead = 100 * GST_MSECOND;
// Saving stops while this much room is left on the disk, so the part can
// still be finished (index and header) and the disk is not filled up.
constexpr std::uint64_t kMinReserveBytes = 1024 * 1024;
constexpr std::uint64_t kReserveSeconds = 10;

// What an input's queue carries to its thread once saving stopped.
constexpr char kEndMark[] = "vantora-saving-ended";

// The muxer's data packet size, set on every part's muxer.
constexpr guint kPacketSize = 4800;

bool IsKeyFrame(GstBuffer* buffer) { return !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT); }

// A part whose file could not be opened stays stopped and out of its
// pipeline's state changes: each would try to open the file again and fail,
// so the writer could not stop. Nothing of it is waited for.
void Abandon(GstElement* part) {
  gst_element_set_locked_state(part, TRUE);
  gst_element_set_state(part, GST_STATE_NULL);
}

}  // namespace

struct SavedFile::Part {
  QString path;
  bool created = false;          // its file was made for it, empty
  GstElement* file = nullptr;    // the filesink, in `bin`
  GstClockTime start = 0;  // subtracted from every timestamp of the part
  gst::ElementRef bin;     // asfmux and filesink
  gst::PadRef video;       // the bin's ghost sink pads
  gst::PadRef audio;
  std::atomic<std::uint64_t> bytes{0};
  std::uint64_t muxedBuffers = 0;  // on the muxer's streaming thread
  std::mutex mutex;
  std::condition_variable done;
  bool ended = false;  // the end of stream reached the file
  std::atomic<bool> reported{false};
  SavedFile* owner = nullptr;
  // Last, so they go before the pads and the counters they use.
  std::vector<gst::PadProbe> probes;

  GstPad* PadFor(bool videoInput) const { return videoInput ? video.get() : audio.get(); }
  bool Ended() {
    std::lock_guard lock(mutex);
    return ended;
  }
};

struct SavedFile::Input {
  SavedFile* owner = nullptr;
  bool video = false;
  bool leads = false;  // where a part begins is decided on this stream
  gst::PadRef sink;    // the queue's
  gst::PadRef src;
  std::shared_ptr<Part> at;  // the part it feeds
  bool ended = false;        // sent its end to its parts after saving stopped
  // On the tee's thread, once saving stopped: the end mark let into the queue.
  bool gateEnded = false;
  bool sendingEnd = false;
  std::vector<gst::PadProbe> probes;
};

namespace {

GstPadProbeReturn Rebase(GstPad*, GstPadProbeInfo* info, gpointer data) {
  const GstClockTime start = static_cast<SavedFile::Part*>(data)->start;
  if (start == 0) return GST_PAD_PROBE_OK;
  GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
  if (GST_BUFFER_PTS_IS_VALID(buffer)) GST_BUFFER_PTS(buffer) -= std::min(GST_BUFFER_PTS(buffer), start);
  if (GST_BUFFER_DTS_IS_VALID(buffer)) GST_BUFFER_DTS(buffer) -= std::min(GST_BUFFER_DTS(buffer), start);
  GST_PAD_PROBE_INFO_DATA(info) = buffer;
  return GST_PAD_PROBE_OK;
}

}  // namespace

SavedFile::SavedFile(QString path, SplitRule rule, Events events)
    : path_(std::move(path)), rule_(rule), names_(path_), events_(std::move(events)) {}

SavedFile::~SavedFile() { Clear(); }

MediaResult SavedFile::Build(GstBin* bin, GstElement* videoTee, GstElement* audioTee) {
  root_ = gst_bin_new("Saved file");
  if (!gst_bin_add(bin, root_)) {
    root_ = nullptr;
    return hr::E_FAIL;
  }
  for (auto [tee, video] : {std::pair{videoTee, true}, std::pair{audioTee, false}}) {
    if (!tee) continue;
    GstElement* queue = AddElement(GST_BIN(root_), "queue");
    if (!queue) return hr::REGDB_E_CLASSNOTREG;
    g_object_set(queue, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", kInputQueueTime, nullptr);
    if (!gst_element_link_pads(tee, "src_%u", queue, "sink")) {
      WriteLog(QStringLiteral("Err - ASF writer could not link the saved file's input."));
      return hr::VFW_E_CANNOT_CONNECT;
    }
    auto input = std::make_unique<Input>();
    input->owner = this;
    input->video = video;
    input->leads = video || !videoTee;
    input->sink = gst::PadRef::Adopt(gst_element_get_static_pad(queue, "sink"));
    input->src = gst::PadRef::Adopt(gst_element_get_static_pad(queue, "src"));
    input->probes.push_back(gst::PadProbe::Add(input->sink.get(),
                                               static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                                                            GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                                               Gate, input.get()));
    input->probes.push_back(gst::PadProbe::Add(
        input->src.get(),
        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_BUFFER |
                                     GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        Route, input.get()));
    inputs_.push_back(std::move(input));
  }
  std::lock_guard lock(mutex_);
  current_ = OpenPart(0);
  if (current_) return hr::S_OK;
  return missingElement_ ? hr::REGDB_E_CLASSNOTREG : hr::E_FAIL;
}

GstElement* SavedFile::AddElement(GstBin* into, const char* factory) {
  GstElement* element = gst_element_factory_make(factory, nullptr);
  if (!element) {
    missingElement_ = true;
    WriteLog(QStringLiteral("Err - Missing GStreamer element: ") + factory);
    return nullptr;
  }
  if (!gst_bin_add(into, element)) return nullptr;
  return element;
}

void SavedFile::Start(const GstTagList* tags) {
  std::shared_ptr<Part> first;
  {
    std::lock_guard lock(mutex_);
    first = current_;
    if (tags) tags_.reset(gst_tag_list_copy(tags));
  }
  if (!first || stopped_) return;
  // The name is claimed now, not at the build: a writer that is built and
  // then drops its file, or is built again, leaves no file behind.
  const SavedFileName::Claim claim = ClaimPath();
  if (claim.path.isEmpty()) {
    stopped_ = true;
    StopSaving(QStringLiteral("no free file name is left for %1.").arg(path_));
    return;
  }
  if (!claim.taken.isEmpty())
    WriteLog(QStringLiteral("Inf - ") + claim.taken + QStringLiteral(" exists: saving the broadcast to ") + claim.path);
  {
    std::lock_guard lock(mutex_);
    first->path = claim.path;
    first->created = claim.created;
  }
  g_object_set(first->file, "location", claim.path.toLocal8Bit().constData(), nullptr);
  if (tags) {
    const gst::ElementRef mux = gst::ElementRef::Adopt(gst_bin_get_by_interface(GST_BIN(first->bin.get()), GST_TYPE_TAG_SETTER));
    if (mux) gst_tag_setter_merge_tags(GST_TAG_SETTER(mux.get()), tags, GST_TAG_MERGE_REPLACE);
  }
  gst_element_set_locked_state(first->bin.get(), FALSE);
  // A file that cannot be opened posts its error, which the bus hands to
  // TakeError; a failure without one is said here.
  if (!gst_element_sync_state_with_parent(first->bin.get())) {
    Abandon(first->bin.get());
    if (!stopped_.exchange(true)) StopSaving(QStringLiteral("%1 could not be opened for writing.").arg(first->path));
  }
}

std::shared_ptr<SavedFile::Part> SavedFile::OpenPart(GstClockTime start) {
  auto part = std::make_shared<Part>();
  part->owner = this;
  part->start = start;
  // The first part's file is claimed when the writer starts.
  const bool first = parts_.empty();
  part->path = path_;
  if (!first) {
    const SavedFileName::Claim claim = ClaimPath();
    if (claim.path.isEmpty()) return nullptr;
    part->path = claim.path;
    part->created = claim.created;
  }
  ++partNumber_;
  part->bin = gst::ElementRef::Adopt(gst_bin_new(nullptr));
  GstElement* mux = AddElement(GST_BIN(part->bin.get()), "asfmux");
  GstElement* sink = AddElement(GST_BIN(part->bin.get()), "filesink");
  if (!mux || !sink) return nullptr;
  g_object_set(mux, "streamable", FALSE, "packet-size", kPacketSize, nullptr);
  if (tags_) gst_tag_setter_merge_tags(GST_TAG_SETTER(mux), tags_.get(), GST_TAG_MERGE_REPLACE);
  part->file = sink;
  g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
  if (!first) g_object_set(sink, "location", part->path.toLocal8Bit().constData(), nullptr);
  if (!gst_element_link(mux, sink)) return nullptr;
  // Audio first: the header then lists it as stream 1, like the built-in
  // profiles do.
  std::vector<const Input*> order;
  for (const auto& input : inputs_) order.push_back(input.get());
  std::stable_sort(order.begin(), order.end(), [](const Input* a, const Input* b) { return !a->video && b->video; });
  for (const Input* input : order) {
    gst::PadRef pad = gst::PadRef::Adopt(gst_element_request_pad_simple(mux, input->video ? "video_%u" : "audio_%u"));
    if (!pad) return nullptr;
    part->probes.push_back(gst::PadProbe::Add(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, Rebase, part.get()));
    GstPad* ghost = gst_ghost_pad_new(input->video ? "video" : "audio", pad.get());
    gst_pad_set_active(ghost, TRUE);
    gst_element_add_pad(part->bin.get(), ghost);
    (input->video ? part->video : part->audio) = gst::PadRef::Share(ghost);
  }
  const gst::PadRef muxOut = gst::PadRef::Adopt(gst_element_get_static_pad(mux, "src"));
  part->probes.push_back(gst::PadProbe::Add(
      muxOut.get(), GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto* p = static_cast<Part*>(data);
        const gsize size = gst_buffer_get_size(GST_PAD_PROBE_INFO_BUFFER(info));
        // Every buffer of the packet size after the header is a data packet.
        if (p->muxedBuffers++ > 0 && size == kPacketSize) {
          GstBuffer* packet = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
          GstMapInfo map;
          if (gst_buffer_map(packet, &map, GST_MAP_READWRITE)) {
            StatePaddedPacketLength(map.data, map.size);
            gst_buffer_unmap(packet, &map);
          }
          GST_PAD_PROBE_INFO_DATA(info) = packet;
        }
        p->bytes.fetch_add(size, std::memory_order_relaxed);
        if (p->owner->events_.muxed) p->owner->events_.muxed();
        return GST_PAD_PROBE_OK;
      },
      part.get()));
  const gst::PadRef fileIn = gst::PadRef::Adopt(gst_element_get_static_pad(sink, "sink"));
  part->probes.push_back(gst::PadProbe::Add(
      fileIn.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
      [](GstPad*, GstPadProbeInfo* info, gpointer data) {
        if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_EOS) return GST_PAD_PROBE_OK;
        auto* p = static_cast<Part*>(data);
        {
          std::lock_guard lock(p->mutex);
          p->ended = true;
        }
        p->done.notify_all();
        SavedFile* owner = p->owner;
        QMetaObject::invokeMethod(
            &owner->context_,
            [owner, p] {
              std::shared_ptr<Part> part;
              for (const auto& candidate : owner->parts_)
                if (candidate.get() == p) part = candidate;
              if (part) owner->RemovePart(part);
            },
            Qt::QueuedConnection);
        return GST_PAD_PROBE_OK;
      },
      part.get()));

  // The first part opens with the writer's pipeline; later ones at once.
  if (first) gst_element_set_locked_state(part->bin.get(), TRUE);
  if (!gst_bin_add(GST_BIN(root_), part->bin.get())) return nullptr;
  for (const auto& input : inputs_) {
    if (input->at) continue;
    if (gst_pad_link(input->src.get(), part->PadFor(input->video)) != GST_PAD_LINK_OK) return nullptr;
    input->at = part;
  }
  parts_.push_back(part);
  if (!first && !gst_element_sync_state_with_parent(part->bin.get())) {
    Abandon(part->bin.get());
    return nullptr;
  }
  return part;
}

SavedFileName::Claim SavedFile::ClaimPath() { return rule_.Splits() ? names_.ClaimPart() : names_.ClaimWhole(); }

void SavedFile::ForgetIfUnwritten(const Part& part) {
  if (part.created && part.bytes.load() == 0 && QFileInfo(part.path).size() == 0) QFile::remove(part.path);
}

GstPadProbeReturn SavedFile::Gate(GstPad*, GstPadProbeInfo* info, gpointer data) {
  auto* input = static_cast<Input*>(data);
  if (!input->owner->stopped_) return GST_PAD_PROBE_OK;
  // Once saving stopped only a mark reaches the queue, so a part's failure
  // never travels back up the tees to the network output; the mark, on
  // the queue's thread, finishes the part (Route). It is no end of stream:
  // a queue at its end would refuse the tee's next buffer.
  if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
    if (!std::exchange(input->gateEnded, true)) {
      input->sendingEnd = true;
      gst_pad_send_event(input->sink.get(),
                         gst_event_new_custom(GST_EVENT_CUSTOM_DOWNSTREAM, gst_structure_new_empty(kEndMark)));
      input->sendingEnd = false;
    }
    return GST_PAD_PROBE_DROP;
  }
  if (input->sendingEnd) return GST_PAD_PROBE_OK;
  GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
  if (GST_EVENT_TYPE(event) == GST_EVENT_EOS)
    return std::exchange(input->gateEnded, true) ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
  return GST_EVENT_IS_STICKY(event) ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
}

GstPadProbeReturn SavedFile::Route(GstPad*, GstPadProbeInfo* info, gpointer data) {
  auto* input = static_cast<Input*>(data);
  SavedFile* self = input->owner;
  if (self->stopped_) {
    self->EndInput(*input);
    return GST_PAD_PROBE_DROP;
  }
  if (info->type & GST_PAD_PROBE_TYPE_BUFFER)
    self->RouteBuffer(*input, GST_PAD_PROBE_INFO_BUFFER(info));
  else if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS)
    self->RouteEos(*input);
  if (self->stopped_) return GST_PAD_PROBE_DROP;
  // A blocking probe that passes every item: a relink made here gets the
  // stream's sticky events sent to the new part before this buffer.
  return GST_PAD_PROBE_PASS;
}

void SavedFile::RouteBuffer(Input& input, GstBuffer* buffer) {
  const GstClockTime pts = GST_BUFFER_PTS(buffer);
  if (!GST_CLOCK_TIME_IS_VALID(pts)) return;
  std::lock_guard lock(mutex_);
  if (input.leads && !next_ && rule_.Splits() && input.at) {
    const Part& part = *input.at;
    const bool timeUp =
        rule_.seconds > 0 && pts + kKeyLead >= part.start + static_cast<GstClockTime>(rule_.seconds) * GST_SECOND;
    const bool sizeUp =
        rule_.megabytes > 0 && part.bytes.load() >= static_cast<std::uint64_t>(rule_.megabytes) * 1024 * 1024;
    if (timeUp || sizeUp) {
      if (IsKeyFrame(buffer)) {
        keyRequested_ = false;
        next_ = OpenPart(pts);
        if (!next_) {
          if (!stopped_.exchange(true))
            QMetaObject::invokeMethod(
                &context_, [this] { StopSaving(QStringLiteral("the next part could not be opened.")); },
                Qt::QueuedConnection);
          return;
        }
      } else if (!keyRequested_) {
        keyRequested_ = true;
        gst_pad_push_event(input.sink.get(),
                           gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, partNumber_));
      }
    }
  }
  if (!next_ || input.at == next_ || pts < next_->start) return;
  const std::shared_ptr<Part> old = std::exchange(input.at, next_);
  gst_pad_unlink(input.src.get(), old->PadFor(input.video));
  if (gst_pad_link(input.src.get(), next_->PadFor(input.video)) != GST_PAD_LINK_OK) {
    stopped_ = true;
    QMetaObject::invokeMethod(
        &context_, [this] { StopSaving(QStringLiteral("the next part could not be joined.")); }, Qt::QueuedConnection);
    return;
  }
  // The old part ends once every stream has moved on.
  gst_pad_send_event(old->PadFor(input.video), gst_event_new_eos());
  if (std::all_of(inputs_.begin(), inputs_.end(), [&](const auto& i) { return i->at == next_; })) {
    current_ = std::exchange(next_, nullptr);
  }
}

void SavedFile::EndInput(Input& input) {
  if (input.ended) return;
  input.ended = true;
  // Each stream ends its parts on its own thread: the muxer may hold the
  // other stream's thread until this one sends data or its end.
  std::lock_guard lock(mutex_);
  if (input.at) gst_pad_send_event(input.at->PadFor(input.video), gst_event_new_eos());
  if (next_ && input.at != next_) gst_pad_send_event(next_->PadFor(input.video), gst_event_new_eos());
}

void SavedFile::RouteEos(Input& input) {
  std::lock_guard lock(mutex_);
  // A part begun while this stream was still in the old one gets nothing
  // more from it.
  if (next_ && input.at != next_) gst_pad_send_event(next_->PadFor(input.video), gst_event_new_eos());
}

QString SavedFile::CurrentPath() const {
  if (stopped_) return {};
  std::lock_guard lock(mutex_);
  return current_ ? current_->path : QString();
}

bool SavedFile::TakeError(GstMessage* message) {
  if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR || !root_ ||
      !gst_object_has_as_ancestor(GST_MESSAGE_SRC(message), GST_OBJECT(root_)))
    return false;
  GError* raw = nullptr;
  gchar* debug = nullptr;
  gst_message_parse_error(message, &raw, &debug);
  const gst::ErrorPtr error(raw);
  const gst::CharPtr owned(debug);
  QString reason = QString::fromUtf8(error ? error->message : "the file could not be written.");
  if (!stopped_.exchange(true))
    QMetaObject::invokeMethod(&context_, [this, reason] { StopSaving(reason); }, Qt::QueuedConnection);
  return true;
}

void SavedFile::Check(std::uint64_t bytesPerSecond) {
  if (stopped_) return;
  std::shared_ptr<Part> part;
  {
    std::lock_guard lock(mutex_);
    part = current_;
  }
  // Nothing to look at before the part's file was written to.
  if (!part || part->bytes.load() == 0) return;
  if (!QFileInfo::exists(part->path)) {
    stopped_ = true;
    StopSaving(QStringLiteral("%1 is gone; its folder was removed or renamed.").arg(part->path));
    return;
  }
  const QStorageInfo disk(QFileInfo(part->path).absolutePath());
  const std::uint64_t reserve = std::max(kMinReserveBytes, kReserveSeconds * bytesPerSecond);
  if (disk.isValid() && disk.bytesAvailable() >= 0 && static_cast<std::uint64_t>(disk.bytesAvailable()) < reserve) {
    stopped_ = true;
    StopSaving(QStringLiteral("the disk of %1 is full (%2 KB free).").arg(part->path).arg(disk.bytesAvailable() / 1024));
  }
}

void SavedFile::StopSaving(const QString& reason) {
  WriteLog(QStringLiteral("Err - Saving stopped: ") + reason);
  // What was written so far is finished as the streams' next buffers come
  // (EndInput): the muxer writes its index and header on their end.
  if (events_.stopped) events_.stopped(reason);
}

void SavedFile::RemovePart(const std::shared_ptr<Part>& part) {
  {
    std::lock_guard lock(mutex_);
    const auto it = std::find(parts_.begin(), parts_.end(), part);
    if (it == parts_.end()) return;
    parts_.erase(it);
  }
  gst_element_set_state(part->bin.get(), GST_STATE_NULL);
  gst_bin_remove(GST_BIN(root_), part->bin.get());
  if (part->Ended()) ReportFinished(*part);
  ForgetIfUnwritten(*part);
}

void SavedFile::ReportFinished(Part& part) {
  if (part.reported.exchange(true)) return;
  WriteLog(QStringLiteral("Inf - Saved broadcast file: ") + part.path);
}

void SavedFile::AwaitFinish(std::chrono::milliseconds timeout) {
  std::vector<std::shared_ptr<Part>> open;
  {
    std::lock_guard lock(mutex_);
    open = parts_;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (const auto& part : open) {
    if (gst_element_is_locked_state(part->bin.get())) continue;
    std::unique_lock lock(part->mutex);
    if (!part->done.wait_until(lock, deadline, [&] { return part->ended; })) {
      WriteLog(QStringLiteral("Err - The saved broadcast file could not be finished in time."));
      continue;
    }
    lock.unlock();
    ReportFinished(*part);
  }
}

void SavedFile::Clear() {
  std::vector<std::shared_ptr<Part>> open;
  {
    std::lock_guard lock(mutex_);
    open.swap(parts_);
    current_.reset();
    next_.reset();
  }
  // Parts may be locked in their own state: each is stopped here.
  for (const auto& part : open) {
    gst_element_set_state(part->bin.get(), GST_STATE_NULL);
    if (root_) gst_bin_remove(GST_BIN(root_), part->bin.get());
    ForgetIfUnwritten(*part);
  }
  for (auto& input : inputs_) input->at.reset();
  inputs_.clear();
  if (root_) {
    std::vector<gst::ElementRef> root{gst::ElementRef::Share(root_)};
    RemoveElements(GST_BIN(GST_OBJECT_PARENT(root_)), root);
  }
  root_ = nullptr;
}

}  // namespace vantora::wm
