#include "platform/graph/FileSource.h"

#include <gst/pbutils/pbutils.h>

#include <QFileInfo>
#include <QUrl>

#include <map>

#include "platform/graph/BinFilter.h"
#include "platform/graph/FileLoop.h"

namespace vantora::detail {
namespace {

struct FileStreams {
  bool video = false;
  bool audio = false;
};

HRESULT Examine(const QString& fileName, FileStreams& streams) {
  if (!QFileInfo(fileName).isFile()) return hr::ERROR_FILE_NOT_FOUND;
  GError* rawError = nullptr;
  const gst::GObjectPtr<GstDiscoverer> discoverer(gst_discoverer_new(10 * GST_SECOND, &rawError));
  gst::ErrorPtr error(rawError);
  if (!discoverer) return hr::E_FAIL;
  const QByteArray uri = QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()).toEncoded();
  rawError = nullptr;
  const gst::GObjectPtr<GstDiscovererInfo> info(
      gst_discoverer_discover_uri(discoverer.get(), uri.constData(), &rawError));
  error.reset(rawError);
  if (!info || gst_discoverer_info_get_result(info.get()) != GST_DISCOVERER_OK) return hr::VFW_E_UNKNOWN_FILE_TYPE;
  GList* video = gst_discoverer_info_get_video_streams(info.get());
  GList* audio = gst_discoverer_info_get_audio_streams(info.get());
  streams.video = video != nullptr;
  streams.audio = audio != nullptr;
  gst_discoverer_stream_info_list_free(video);
  gst_discoverer_stream_info_list_free(audio);
  return streams.video || streams.audio ? hr::S_OK : hr::VFW_E_UNSUPPORTED_STREAM;
}

class FileSourceFilter : public BinFilter {
 public:
  FileSourceFilter(const QString& fileName, FileStreams streams)
      : BinFilter(fileName), fileName_(fileName), streams_(streams) {}

  HRESULT PrepareConnect(Pin& pin) override {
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

 protected:
  void Build() override {
    GstElement* decode = AddElement("uridecodebin");
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(fileName_).absoluteFilePath()).toEncoded();
    g_object_set(decode, "uri", uri.constData(), nullptr);
    g_signal_connect(decode, "pad-added", G_CALLBACK(&FileSourceFilter::OnPadAdded), this);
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
  // point, which keeps a broadcast of the file at its own speed when no
  // preview sink waits on the clock. Without the pacer, the branch point.
  GstElement* PacedEntry(GstElement* tee) {
    GstElement* pacer = AddElement("clocksync");
    if (!pacer || !gst_element_link(pacer, tee)) return tee;
    g_object_set(pacer, "sync", FALSE, nullptr);
    loop_->AddPacer(pacer);
    return pacer;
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
  FileStreams streams_;
  gst::ElementRef videoTee_;
  gst::ElementRef audioTee_;
  GstElement* videoEntry_ = nullptr;  // owned by the bin
  GstElement* audioEntry_ = nullptr;
  std::map<const Pin*, std::unique_ptr<PinBranch>> branches_;
  std::shared_ptr<FileLoop> loop_ = std::make_shared<FileLoop>();
};

}  // namespace

HRESULT CreateFileSource(const QString& fileName, FilterPtr& filter) {
  filter.reset();
  FileStreams streams;
  const HRESULT result = Examine(fileName, streams);
  if (Failed(result)) return result;
  filter = MakeFilter<FileSourceFilter>(fileName, streams);
  return hr::S_OK;
}

}  // namespace vantora::detail
