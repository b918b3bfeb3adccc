/*
 * Splits an MPEG program or transport stream into output pins that are created on request. A
 * caller creates a pin, maps stream IDs to it through the interface the pin carries, and connects
 * it, which puts a queue behind it. Once typefind has recognised the data, the matching
 * demultiplexer is added, and each pad it brings is looked up from stream ID to pin to queue. That
 * lookup happens when the pad appears, so mapping and connecting have to come first. Graph calls
 * and the streaming thread share the maps and counters under one mutex.
 */
#include "platform/graph/Mpeg2Demux.h"

#include <QMutex>

#include <map>

#include "platform/graph/BinFilter.h"
#include "platform/graph/ControlInterfaces.h"

namespace vantora::detail {
namespace {

class DemuxFilter;

// Binds stream IDs to the one output pin that carries it. MapStreamId is defined below
// DemuxFilter, because it calls a member of that class.
class PinStreamMap : public StreamIdMap {
 public:
  PinStreamMap(DemuxFilter* demux, Pin* pin) : demux_(demux), pin_(pin) {}
  MediaResult MapStreamId(unsigned streamId, unsigned contentType, unsigned long, int) override;

 private:
  DemuxFilter* demux_;  // owns the pin that carries this interface
  Pin* pin_;
};

class DemuxFilter : public BinFilter {
 public:
  DemuxFilter() : BinFilter(QStringLiteral("MPEG-2 Demultiplexer")) {}

  MediaResult CreateOutputPin(const MediaType& type, const QString& name, PinPtr& pin) {
    // Both checks come before anything is added, so a refused call leaves the filter and `pin` as
    // they were.
    for (const PinPtr& p : Pins())
      if (p->Name() == name) return hr::VFW_E_DUPLICATE_NAME;
    if (type.major != MajorType::Video && type.major != MajorType::Audio) return hr::VFW_E_INVALIDMEDIATYPE;
    // The ghost pad has no target yet; PrepareConnect supplies one when the pin is connected.
    pin = AddGhostPin(name, PinDirection::Output, {}, type, nullptr);
    pin->AddInterface(std::make_shared<PinStreamMap>(this, pin.get()));
    return hr::S_OK;
  }

  // Mapping an ID again moves it to the new pin, while one pin may hold several IDs. Pads that
  // have already appeared are not relinked.
  void Map(unsigned streamId, Pin* pin) {
    QMutexLocker lock(&mutex_);
    streams_[streamId] = pin;
  }

  // An input pin needs nothing here, since Build gave it the typefind sink as its target. An
  // output pin gets a queue of its own, which OnPadAdded later links to the demultiplexer.
  MediaResult PrepareConnect(Pin& pin) override {
    if (pin.Direction() == PinDirection::Input) return hr::S_OK;
    auto branch = std::make_unique<PinBranch>(Bin());
    GstElement* queue = branch->Add("queue");
    SetTarget(pin, StaticPad(queue, "src"));
    // The bin may already be running, and an element added to it does not take over its state by
    // itself.
    branch->SyncStates();
    QMutexLocker lock(&mutex_);
    queues_[&pin] = queue;
    branches_[&pin] = std::move(branch);
    return hr::S_OK;
  }
  void PinDisconnected(Pin& pin) override {
    if (pin.Direction() == PinDirection::Input) return;
    // The ghost pad lets go of the queue's pad before the branch holding that queue is dropped.
    // The stream mapping stays, so a pin connected again is fed by the same IDs.
    SetTarget(pin, nullptr);
    QMutexLocker lock(&mutex_);
    queues_.erase(&pin);
    branches_.erase(&pin);
  }

 protected:
  void Build() override {
    // Cards deliver a program stream or a transport stream: the stream's
    // caps say which, or its own bytes when it comes without caps.
    GstElement* find = AddElement("typefind");
    // Without typefind, Build adds neither the input pin nor the interface that creates output
    // pins.
    if (!find) return;
    GstPad* sink = StaticPad(find, "sink");
    g_signal_connect(find, "have-type", G_CALLBACK(&DemuxFilter::OnHaveType), this);
    AddGhostPin(QStringLiteral("MPEG-2 Stream"), PinDirection::Input, {},
                MediaType{MajorType::Stream, MediaSubtype::Mpeg2Program}, sink);
    // shared_from_this works only once a shared pointer owns the filter, so Build cannot be called
    // from the constructor. The interface gets a raw pointer, as a shared one would keep its own
    // owner alive.
    auto self = std::static_pointer_cast<DemuxFilter>(shared_from_this());
    AddInterface(std::make_shared<Demultiplexer>(self.get()));
  }

 private:
  class Demultiplexer : public Mpeg2Demultiplexer {
   public:
    explicit Demultiplexer(DemuxFilter* demux) : demux_(demux) {}
    MediaResult CreateOutputPin(const MediaType& type, const QString& name, PinPtr& pin) override {
      return demux_->CreateOutputPin(type, name, pin);
    }

   private:
    DemuxFilter* demux_;  // owns this interface
  };

  // Streaming thread: the demultiplexer for the stream found.
  static void OnHaveType(GstElement* find, guint, GstCaps* caps, DemuxFilter* self) {
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    const bool transport = gst_structure_has_name(s, "video/mpegts");
    gboolean system = FALSE;
    // Elementary video also has the name video/mpeg; only a systemstream field that is present and
    // true marks a program stream.
    const bool program = gst_structure_has_name(s, "video/mpeg") &&
                         gst_structure_get_boolean(s, "systemstream", &system) && system;
    if (!transport && !program) {
      gst::CharPtr found(gst_caps_to_string(caps));
      GST_ELEMENT_ERROR(find, STREAM, WRONG_TYPE, ("The stream is no MPEG program or transport stream."),
                        ("found %s", found.get()));
      return;
    }
    {
      // A restarted graph finds the type again; the stream's streams are
      // counted anew for the demultiplexer already in place.
      QMutexLocker lock(&self->mutex_);
      // Without this, the first video stream of a second transport run would count as 0xE1 and
      // miss a pin mapped to 0xE0.
      self->videoStreams_ = 0;
      self->audioStreams_ = 0;
      if (self->demux_) return;
      self->transport_ = transport;
    }
    const gst::ElementRef demux = MakeElement(transport ? "tsdemux" : "mpegpsdemux");
    if (!demux || !gst_bin_add(self->Bin(), demux.get())) {
      GST_ELEMENT_ERROR(find, CORE, MISSING_PLUGIN, ("The MPEG demultiplexer is not installed."), (nullptr));
      return;
    }
    {
      QMutexLocker lock(&self->mutex_);
      // Stored only after the bin has taken the element, so after a failure it stays null and the
      // next type found tries again.
      self->demux_ = demux.get();
    }
    // The handler is connected before the element gets its state and its input, because pads can
    // appear as soon as data reaches it.
    g_signal_connect(demux.get(), "pad-added", G_CALLBACK(&DemuxFilter::OnPadAdded), self);
    gst_element_sync_state_with_parent(demux.get());
    if (!gst_element_link(find, demux.get()))
      GST_ELEMENT_ERROR(find, CORE, NEGOTIATION, ("The MPEG demultiplexer cannot take the stream."), (nullptr));
  }

  // Streaming thread. Program-stream pads are named after their stream
  // ("video_e0", "audio_c0"); a transport stream's are named after their
  // packet IDs, so its n-th video and audio streams count as 0xE0 + n and
  // 0xC0 + n.
  static void OnPadAdded(GstElement*, GstPad* pad, DemuxFilter* self) {
    gst::CharPtr name(gst_pad_get_name(pad));
    const QString padName = QString::fromUtf8(name.get());
    const bool video = padName.startsWith(QLatin1String("video"));
    const bool audio = padName.startsWith(QLatin1String("audio"));
    GstElement* target = nullptr;
    {
      QMutexLocker lock(&self->mutex_);
      bool ok = false;
      unsigned streamId = 0;
      if (self->transport_) {
        ok = video || audio;
        streamId = video ? 0xE0 + self->videoStreams_++ : 0xC0 + self->audioStreams_++;
      } else {
        // The text after the last underscore is read as hexadecimal: "video_e0" gives "e0" and so
        // 0xE0. A name without such a number clears `ok`, and the pad counts as unmapped.
        streamId = padName.section(QLatin1Char('_'), -1).toUInt(&ok, 16);
      }
      auto mapped = ok ? self->streams_.find(streamId) : self->streams_.end();
      if (mapped != self->streams_.end()) {
        auto queue = self->queues_.find(mapped->second);
        if (queue != self->queues_.end()) target = queue->second;
      }
    }
    // A queue takes one stream: when two IDs are mapped to the same pin, the first pad to appear
    // is linked and the second is discarded.
    if (target && !gst_pad_is_linked(StaticPad(target, "sink")) &&
        GST_PAD_LINK_SUCCESSFUL(gst_pad_link(pad, StaticPad(target, "sink"))))
      return;
    self->Discard(pad);
  }

  QMutex mutex_;
  // Stream ID to pin; entries outlive a disconnection.
  std::map<unsigned, Pin*> streams_;
  // The queue of each connected output pin, borrowed from the branch under the same key in
  // `branches_`; both entries are added and erased under one lock.
  std::map<const Pin*, GstElement*> queues_;
  std::map<const Pin*, std::unique_ptr<PinBranch>> branches_;
  GstElement* demux_ = nullptr;  // owned by the bin
  // Written only while `demux_` is null, so it keeps describing the demultiplexer in place.
  bool transport_ = false;
  unsigned videoStreams_ = 0;
  unsigned audioStreams_ = 0;
};

// An ID has to fit one byte: 0xE0 is taken, 0x100 refused. The last two arguments are ignored.
MediaResult PinStreamMap::MapStreamId(unsigned streamId, unsigned contentType, unsigned long, int) {
  // Only program elementary streams are carried by a program stream.
  if (contentType != 1 || streamId > 0xFF) return hr::E_INVALIDARG;
  demux_->Map(streamId, pin_);
  return hr::S_OK;
}

}  // namespace

FilterPtr MakeMpeg2Demultiplexer() { return MakeFilter<DemuxFilter>(); }

}  // namespace vantora::detail
