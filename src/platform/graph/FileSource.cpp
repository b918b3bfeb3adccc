#include "platform/graph/FileSource.h"

#include <gst/gst.h>

#include <QFileInfo>
#include <QUrl>

#include <map>

#include "platform/graph/BinFilter.h"
#include "platform/graph/FileLoop.h"
#include "platform/graph/MediaFileStreams.h"

namespace vantora::detail {
namespace {

// Up to this picture size one decoding thread keeps far ahead of real time,
// and it costs less than frame threads, whose hand-overs and waits add
// about a third to the decoder's work.
constexpr qint64 kSingleThreadDecodePixels = 1280 * 720;

// Longer than everything the queues after the pacer hold, so that a sink
// waiting on the clock reaches its wait first.
constexpr gint64 kPacerLead = GST_SECOND;

class FileSourceFilter : public BinFilter {
 public:
  FileSourceFilter(const QString& fileName, MediaFileStreams streams)
      : BinFilter(fileName), fileName_(fileName), streams_(streams) {}

  MediaResult PrepareConnect(Pin& pin) override {
    auto branch = std::make_unique<PinBranch>(Bin());
    GstElement* queue = branch->Tap(pin.Major() == MajorType::Video ? videoTee_.get() : audioTee_.get());
    SetTarget(pin, StaticPad(queue, "src"));
    branch->SyncStates();
    branches_[&pin] = std::move(branch);
    return hr::S_OK;
  }
  void PinDisconnected(Pin& pin) override {
    SetTarget(pin, nullptr);
    branches_.erase(&pin);
  }
  void PrepareRun(bool graphIsLive) override {
    for (auto& [pin, branch] : branches_) branch->SetLive(graphIsLive);
  }

 protected:
  void Build() override {
    GstElement* decode = AddElement("uridecodebin");
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(fileName_).absoluteFilePath()).toEncoded();
    g_object_set(decode, "uri", uri.constData(), nullptr);
    g_signal_connect(decode, "pad-added", G_CALLBACK(&FileSourceFilter::OnPadAdded), this);
    if (streams_.video && static_cast<qint64>(streams_.videoWidth) * streams_.videoHeight <= kSingleThreadDecodePixels)
      g_signal_connect(decode, "deep-element-added", G_CALLBACK(&FileSourceFilter::OnElementAdded), nullptr);
    if (streams_.video) {
      videoTee_ = MakeBranchPoint(Bin(), nullptr);
      videoEntry_ = PacedEntry(videoTee_.get());
      AddGhostPin(QStringLiteral("video"), PinDirection::Output, {}, MediaType{MajorType::Video, MediaSubtype::RawVideo},
                  nullptr);
    }
    if (streams_.audio) {
      audioTee_ = MakeBranchPoint(Bin(), nullptr);
      audioEntry_ = PacedEntry(audioTee_.get());
      AddGhostPin(QStringLiteral("audio"), PinDirection::Output, {}, MediaType{MajorType::Audio, MediaSubtype::RawAudio},
                  nullptr);
    }
    loop_->SetCanStartOver([file = fileName_] { return QFileInfo::exists(file); });
    AddInterface(loop_);
  }

 private:
  // The element a decoded stream enters by: a pacer in front of the branch
  // point, which keeps the file from running more than kPacerLead ahead of
  // the clock. The sinks that wait on the clock (preview, broadcast) pace
  // the file exactly through the short queues between; the pacer only holds
  // back a file that nothing else waits for. Pacing at the sinks costs far
  // less than a wait per decoded buffer here. Without the pacer, the branch
  // point. An identity rather than a clocksync: it passes the allocation
  // query on, so the decoder writes each picture straight into memory the
  // preview reads instead of copying every picture out of its own.
  GstElement* PacedEntry(GstElement* tee) {
    GstElement* pacer = AddElement("identity");
    if (!pacer || !gst_element_link(pacer, tee)) return tee;
    g_object_set(pacer, "silent", TRUE, "sync", FALSE, "ts-offset", -kPacerLead, nullptr);
    loop_->AddPacer(pacer);
    return pacer;
  }

  // A video decoder of a small picture decodes on one thread.
  static void OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer) {
    GstElementFactory* factory = gst_element_get_factory(element);
    const gchar* klass = factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
    if (!klass || !g_strrstr(klass, "Decoder") || !g_strrstr(klass, "Video")) return;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads"))
      g_object_set(element, "max-threads", 1, nullptr);
  }

  // Streaming thread: the first stream of each kind feeds its pin, the rest
  // are discarded.
  static void OnPadAdded(GstElement*, GstPad* pad, FileSourceFilter* self) {
    gst::CapsPtr caps(gst_pad_get_current_caps(pad));
    if (!caps) caps = QueryCaps(pad);
    const MajorType major = MajorTypeFromCaps(caps.get());
    GstElement* tee = major == MajorType::Video ? self->videoEntry_
                      : major == MajorType::Audio ? self->audioEntry_
                                                  : nullptr;
    if (tee) {
      GstPad* sink = StaticPad(tee, "sink");
      if (!gst_pad_is_linked(sink) && GST_PAD_LINK_SUCCESSFUL(gst_pad_link(pad, sink))) {
        self->loop_->Watch(pad);
        return;
      }
    }
    self->Discard(pad);
  }

  QString fileName_;
  MediaFileStreams streams_;
  gst::ElementRef videoTee_;
  gst::ElementRef audioTee_;
  GstElement* videoEntry_ = nullptr;  // owned by the bin
  GstElement* audioEntry_ = nullptr;
  std::map<const Pin*, std::unique_ptr<PinBranch>> branches_;
  std::shared_ptr<FileLoop> loop_ = std::make_shared<FileLoop>();
};

}  // namespace

MediaResult CreateFileSource(const QString& fileName, FilterPtr& filter) {
  filter.reset();
  MediaFileStreams streams;
  const MediaResult result = ExamineMediaFile(fileName, streams);
  if (Failed(result)) return result;
  filter = MakeFilter<FileSourceFilter>(fileName, streams);
  return hr::S_OK;
}

}  // namespace vantora::detail
