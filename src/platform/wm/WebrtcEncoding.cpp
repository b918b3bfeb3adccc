#include "platform/wm/WebrtcEncoding.h"

#include <QString>

#include <string>

#include "common/Log.h"
#include "platform/GstHandles.h"
#include "platform/wm/BranchTap.h"

namespace vantora::wm {
namespace {

// A picture that waits is a picture late: the encoder takes the newest and
// drops what it cannot keep up with, and never holds the writer's tee.
constexpr const char* kInput =
    "queue name=in leaky=downstream max-size-buffers=2 max-size-bytes=0 max-size-time=0 ! ";
constexpr const char* kOutput = " ! identity name=out";

// Real time for browsers: VP8 needs deadline=1 to keep up, H.264 is
// constrained baseline (what every browser decodes) without B-frames; a key
// frame at least every 2 s, more when a viewer asks for one.
std::string Description(WebrtcCodec codec) {
  switch (codec) {
    case WebrtcCodec::Vp8:
      return std::string(kInput) +
             "videoconvert ! vp8enc deadline=1 cpu-used=8 end-usage=cbr target-bitrate=1000000 "
             "keyframe-max-dist=60 lag-in-frames=0 threads=2 error-resilient=partitions "
             "buffer-initial-size=300 buffer-optimal-size=400 buffer-size=600 max-quantizer=56" +
             kOutput;
    case WebrtcCodec::H264:
      return std::string(kInput) +
             "videoconvert ! video/x-raw,format=I420 ! x264enc tune=zerolatency speed-preset=ultrafast "
             "bitrate=1000 key-int-max=60 threads=2 ! video/x-h264,profile=constrained-baseline ! h264parse" +
             kOutput;
    case WebrtcCodec::Opus:
      return std::string(kInput) + "audioconvert ! audioresample ! opusenc bitrate=64000 frame-size=20" + kOutput;
  }
  return {};
}

}  // namespace

// The encoder's bin, and its tee beside it in the writer's bin, where the
// viewers' branches can link to it.
struct WebrtcEncoding::Impl {
  GstBin* parent = nullptr;
  gst::ElementRef bin;
  gst::ElementRef tee;
  BranchTap tap;

  void Remove() {
    for (const gst::ElementRef& e : {bin, tee}) {
      if (!e) continue;
      gst_element_set_state(e.get(), GST_STATE_NULL);
      if (parent) gst_bin_remove(parent, e.get());
    }
  }
};

WebrtcEncoding::WebrtcEncoding(WebrtcCodec codec) : codec_(codec) {}

WebrtcEncoding::~WebrtcEncoding() { Leave(); }

bool WebrtcEncoding::Joined() const { return d_ != nullptr; }

GstElement* WebrtcEncoding::Tee() const { return d_ ? d_->tee.get() : nullptr; }

MediaResult WebrtcEncoding::Join(GstBin* bin, GstElement* rawTee) {
  if (Joined()) return hr::S_OK;
  if (!bin || !rawTee) return hr::E_POINTER;
  const QString name = QStringLiteral("WebRTC %1").arg(QString::fromUtf8(WebrtcCodecName(codec_)));
  GError* raw = nullptr;
  GstElement* parsed = gst_parse_bin_from_description(Description(codec_).c_str(), FALSE, &raw);
  const gst::ErrorPtr error(raw);
  gst::ElementRef made = gst::ElementRef::Adopt(parsed ? GST_ELEMENT(gst_object_ref_sink(parsed)) : nullptr);
  if (!made || error) {
    WriteLog(QStringLiteral("Err - %1 encoding could not be built: %2")
                 .arg(name, QString::fromUtf8(error ? error->message : "unknown error")));
    return hr::REGDB_E_CLASSNOTREG;
  }
  gst_object_set_name(GST_OBJECT(made.get()), name.toUtf8().constData());
  auto d = std::make_unique<Impl>();
  d->tee = gst::ElementRef::Adopt(gst_element_factory_make("tee", (name + " Tee").toUtf8().constData()));
  gst::ElementRef input = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(made.get()), "in"));
  gst::ElementRef output = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(made.get()), "out"));
  gst::PadRef inTarget = gst::PadRef::Adopt(gst_element_get_static_pad(input.get(), "sink"));
  gst::PadRef outTarget = gst::PadRef::Adopt(gst_element_get_static_pad(output.get(), "src"));
  if (!d->tee || !inTarget || !outTarget ||
      !gst_element_add_pad(made.get(), gst_ghost_pad_new("sink", inTarget.get())) ||
      !gst_element_add_pad(made.get(), gst_ghost_pad_new("src", outTarget.get()))) {
    WriteLog(QStringLiteral("Err - %1 encoding could not be built: no tee, input or output.").arg(name));
    return hr::E_FAIL;
  }
  g_object_set(d->tee.get(), "allow-not-linked", TRUE, nullptr);
  d->bin = std::move(made);
  if (!gst_bin_add(bin, d->bin.get())) return hr::E_FAIL;
  d->parent = bin;
  if (!gst_bin_add(bin, d->tee.get())) {
    d->tee.reset();
    d->Remove();
    return hr::E_FAIL;
  }
  // Running before the first data arrives, so the raw tee never sees it flush.
  const bool running = gst_element_link(d->bin.get(), d->tee.get()) &&
                       gst_element_sync_state_with_parent(d->tee.get()) &&
                       gst_element_sync_state_with_parent(d->bin.get());
  gst::PadRef in = gst::PadRef::Adopt(gst_element_get_static_pad(d->bin.get(), "sink"));
  const MediaResult linked = running ? d->tap.Link(rawTee, in.get()) : hr::VFW_E_CANNOT_CONNECT;
  if (Failed(linked)) {
    WriteLog(QStringLiteral("Err - %1 encoding could not be linked to the writer's raw tee.").arg(name));
    d->Remove();
    return linked;
  }
  d_ = std::move(d);
  return hr::S_OK;
}

void WebrtcEncoding::Leave() {
  if (!d_) return;
  d_->tap.Unlink();
  d_->Remove();
  d_.reset();
}

}  // namespace vantora::wm
