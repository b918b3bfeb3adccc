/*
 * Builds a viewer's branch around a webrtcbin, negotiates it against the offer and later judges
 * whether the viewer is still there. Start parses the branch, sets up ICE and the handlers, adds a
 * ghost pad per fed section and brings the branch to PLAYING. Impl::Answer then links the
 * payloaders, exchanges descriptions, waits for candidates and, last, taps the shared encodings.
 * The signal handlers write to a Health record on webrtcbin's threads, and Gone reads it. The
 * steps find their elements again by names made from the section's mline, such as in0 and pay0.
 */
#include "platform/wm/WebrtcViewer.h"

#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
#ifndef GST_USE_UNSTABLE_API
#define GST_USE_UNSTABLE_API  // the WebRTC library's API is marked unstable in 1.22
#endif
#include <gst/webrtc/webrtc.h>

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/GstHandles.h"
#include "platform/wm/BranchTap.h"

namespace vantora::wm {
namespace {

using Description = gst::BoxedPtr<GstWebRTCSessionDescription, gst_webrtc_session_description_get_type>;
using SdpMessage = gst::BoxedPtr<GstSDPMessage, gst_sdp_message_get_type>;
using TransceiverRef = gst::ObjectRef<GstWebRTCRTPTransceiver>;

// Gathering host candidates takes milliseconds; asking a STUN server, up
// to a few seconds.
constexpr auto kGatherWait = std::chrono::seconds(5);
// Bounds how long Start blocks its thread while the branch goes to PLAYING.
constexpr auto kStateWait = std::chrono::seconds(2);
// Browsers report at least every few seconds; one that connects takes
// longer for its first.
constexpr auto kReportTimeout = std::chrono::seconds(10);
constexpr auto kFirstReportTimeout = std::chrono::seconds(20);

// The payload type has to be the offer's own number, since the viewer tells codecs apart by it. An
// mtu of 1200 bytes leaves room for the SRTP, UDP and IP headers within a usual 1500-byte Ethernet
// frame.
std::string Payloader(WebrtcCodec codec, int payloadType) {
  const std::string pt = " pt=" + std::to_string(payloadType) + " mtu=1200";
  switch (codec) {
    case WebrtcCodec::Vp8:
      return "rtpvp8pay picture-id-mode=15-bit" + pt;
    case WebrtcCodec::H264:
      // config-interval=-1 repeats the parameter sets with every IDR frame, so a viewer that joins
      // midway can start decoding at any of them.
      return "rtph264pay config-interval=-1 aggregate-mode=zero-latency" + pt;
    case WebrtcCodec::Opus:
      return "rtpopuspay" + pt;
  }
  return {};
}

// What the viewer is sent, as the answer states it; the offer's own
// parameters (an H.264 profile) come with its intersection.
gst::CapsPtr Preference(WebrtcCodec codec, int payloadType) {
  std::string caps;
  switch (codec) {
    case WebrtcCodec::Vp8:
      caps = "application/x-rtp,media=video,encoding-name=VP8,clock-rate=90000";
      break;
    case WebrtcCodec::H264:
      caps = "application/x-rtp,media=video,encoding-name=H264,clock-rate=90000,packetization-mode=(string)1";
      break;
    case WebrtcCodec::Opus:
      caps = "application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,encoding-params=(string)2";
      break;
  }
  // VP8 with payload type 96, for example, ends in "clock-rate=90000,payload=96".
  return gst::CapsPtr(gst_caps_from_string((caps + ",payload=" + std::to_string(payloadType)).c_str()));
}

// A plain count of nanoseconds, so that a time fits the atomic in Health and can be compared with
// it.
std::int64_t Ticks(WebrtcViewer::Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// What webrtcbin's threads report of the viewer. Each handler holds it.
struct Health {
  std::atomic<std::int64_t> lastReport{0};  // steady-clock ticks of its last RTCP; 0: none yet
  // These three flags are only ever set, never cleared: each Impl starts with a Health of its own.
  std::atomic<bool> bye{false};
  std::atomic<bool> timedOut{false};
  std::atomic<bool> failed{false};
  // Guards gatheringComplete alone. Setting the flag under it keeps Answer from missing the
  // wake-up between its test and its sleep.
  std::mutex mutex;
  std::condition_variable gathered;
  bool gatheringComplete = false;
};
using HealthRef = std::shared_ptr<Health>;

// `data` points to the heap-allocated HealthRef made in Connect, hence two steps: to the shared
// pointer, then to the record.
Health& Of(gpointer data) { return **static_cast<HealthRef*>(data); }

void OnGatheringState(GstElement* webrtc, GParamSpec*, gpointer data) {
  GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
  // A notify signal says only that the property changed, so the value is read here; the states
  // before COMPLETE are passed over.
  g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
  if (state != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) return;
  Health& h = Of(data);
  std::lock_guard lock(h.mutex);
  h.gatheringComplete = true;
  h.gathered.notify_all();
}

void OnConnectionState(GstElement* webrtc, GParamSpec*, gpointer data) {
  GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
  g_object_get(webrtc, "connection-state", &state, nullptr);
  // DISCONNECTED is left out because ICE can recover from it. A viewer that stays silent is caught
  // by its missing reports.
  if (state == GST_WEBRTC_PEER_CONNECTION_STATE_FAILED || state == GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED)
    Of(data).failed = true;
}

// Session and SSRC are ignored: the rtpbin serves this viewer alone, so a report on either its
// sound or its picture counts as a sign of life.
void OnReport(GstElement*, guint, guint, gpointer data) { Of(data).lastReport = Ticks(WebrtcViewer::Clock::now()); }
void OnBye(GstElement*, guint, guint, gpointer data) { Of(data).bye = true; }
void OnTimeout(GstElement*, guint, guint, gpointer data) { Of(data).timedOut = true; }

void DropHealth(gpointer data, GClosure*) { delete static_cast<HealthRef*>(data); }

// Each handler gets its own HealthRef, which GLib deletes through DropHealth together with the
// closure. A handler still running on another thread while the viewer leaves thus keeps a live
// record.
gst::SignalConnection Connect(gpointer instance, const char* signal, GCallback callback, const HealthRef& health) {
  const gulong id = g_signal_connect_data(instance, signal, callback, new HealthRef(health), DropHealth,
                                          GConnectFlags(0));
  return gst::SignalConnection(instance, id);
}

// Waits for webrtcbin's reply; its error, if any, in `why`.
bool Await(const gst::PromisePtr& promise, const char* step, QString& why) {
  if (gst_promise_wait(promise.get()) != GST_PROMISE_RESULT_REPLIED) {
    why = QStringLiteral("%1: no reply").arg(QString::fromUtf8(step));
    return false;
  }
  const GstStructure* reply = gst_promise_get_reply(promise.get());
  // A failed step is also answered as REPLIED, with an "error" field, so the wait's result alone
  // does not mean success. A step with nothing to return may reply with no structure, which counts
  // as success.
  if (reply && gst_structure_has_field(reply, "error")) {
    GError* raw = nullptr;
    gst_structure_get(reply, "error", G_TYPE_ERROR, &raw, nullptr);
    const gst::ErrorPtr error(raw);
    why = QStringLiteral("%1: %2").arg(QString::fromUtf8(step), QString::fromUtf8(error ? error->message : "error"));
    return false;
  }
  return true;
}

// Sets the viewer's ICE agent to gather on `network`'s addresses alone (when
// it has any) and to ask the router for ports only where the operator
// allowed it. Both must hold before gathering starts.
bool Confine(GstElement* webrtc, const WebrtcNetwork& network, std::string& why) {
  GObject* rawIce = nullptr;
  g_object_get(webrtc, "ice-agent", &rawIce, nullptr);
  const gst::GObjectPtr<GObject> ice(rawIce);
  GObject* rawAgent = nullptr;
  // Looked up before it is read, since reading a property that does not exist only logs a warning.
  // An agent that cannot be reached stays null and is refused below.
  if (ice && g_object_class_find_property(G_OBJECT_GET_CLASS(ice.get()), "agent"))
    g_object_get(ice.get(), "agent", &rawAgent, nullptr);
  const gst::GObjectPtr<GObject> agent(rawAgent);
  // Refused even where port mapping is allowed: without the property the setting could not be
  // applied either way.
  if (!agent || !g_object_class_find_property(G_OBJECT_GET_CLASS(agent.get()), "upnp")) {
    why = "its ICE agent cannot be kept from asking the router for ports";
    return false;
  }
  g_object_set(agent.get(), "upnp", network.portMapping ? TRUE : FALSE, nullptr);
  // With no addresses nothing is added, and the agent picks the interfaces itself.
  for (const std::string& address : network.addresses) {
    gboolean added = FALSE;
    g_signal_emit_by_name(ice.get(), "add-local-ip-address", address.c_str(), &added);
    if (!added) {
      why = "its ICE agent does not take the address " + address;
      return false;
    }
  }
  return true;
}

}  // namespace

// What a started viewer holds. d_ is null before Start has added the branch to the bin and after
// Leave, and both Leave and Gone test for that.
struct WebrtcViewer::Impl {
  GstBin* parent = nullptr;
  gst::ElementRef bin;
  gst::ElementRef webrtc;
  HealthRef health = std::make_shared<Health>();
  Clock::time_point startedAt = Clock::now();
  std::vector<gst::SignalConnection> handlers;
  std::vector<std::unique_ptr<BranchTap>> taps;

  MediaResult Answer(const WebrtcOffer& offer, std::string_view offerSdp, const Feeds& feeds, std::string& answerSdp,
                     QString& why);
};

WebrtcViewer::WebrtcViewer(std::string session) : session_(std::move(session)) {}

WebrtcViewer::~WebrtcViewer() { Leave(); }

// Up to gst_bin_add a failure just returns and the locals release what was built, the bin being
// untouched. After it d_ holds the branch, and a failure has to go through Leave.
MediaResult WebrtcViewer::Start(GstBin* bin, const WebrtcOffer& offer, std::string_view offerSdp, const Feeds& feeds,
                                const WebrtcNetwork& network, std::string& answerSdp, std::string& why) {
  Leave();
  if (!bin) return hr::E_POINTER;
  std::string description = "webrtcbin name=webrtc bundle-policy=max-bundle latency=0";
  for (const auto& s : offer.sections) {
    // Sections with no codec, no feed or another kind get no elements. The later loops recognise
    // them by the missing in or pay element and skip them.
    GstElement* feed = s.kind == "video" ? feeds.video : s.kind == "audio" ? feeds.audio : nullptr;
    if (!s.codec || !feed) continue;
    // For a video section at mline 0 this adds queue in0 and payloader pay0. With the buffer and
    // byte limits at 0, meaning off, only time bounds the queue: 500000000 ns is half a second.
    // The payloader's output stays unlinked until Answer requests a pad for it.
    const std::string m = std::to_string(s.mline);
    // A viewer that falls behind loses its oldest data, not the others' pace.
    description += " queue name=in" + m + " leaky=downstream max-size-buffers=0 max-size-bytes=0 " +
                   "max-size-time=500000000 ! " + Payloader(*s.codec, s.payloadType) + " name=pay" + m;
  }
  GError* raw = nullptr;
  // FALSE asks for no automatic ghost pads; the inputs get theirs by name further down.
  GstElement* parsed = gst_parse_bin_from_description(description.c_str(), FALSE, &raw);
  const gst::ErrorPtr error(raw);
  // The parsed bin comes with a floating reference. Sinking it here makes it ours, so `made` stays
  // valid whatever the parent bin does with its own reference.
  gst::ElementRef made = gst::ElementRef::Adopt(parsed ? GST_ELEMENT(gst_object_ref_sink(parsed)) : nullptr);
  // The parser can return a bin and an error together, for a branch built only in part; that
  // counts as a failure too.
  if (!made || error) {
    why = std::string("its branch could not be built: ") + (error ? error->message : "unknown error");
    return hr::REGDB_E_CLASSNOTREG;
  }
  // Names must be unique within a bin, or gst_bin_add refuses the element; the session id tells
  // the viewers apart.
  gst_object_set_name(GST_OBJECT(made.get()), ("WebRTC Viewer " + session_).c_str());
  auto d = std::make_unique<Impl>();
  d->webrtc = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(made.get()), "webrtc"));
  // Set as a property, never written into the description: the operator's
  // text cannot add elements.
  if (!network.stunServer.empty())
    g_object_set(d->webrtc.get(), "stun-server", network.stunServer.c_str(), nullptr);
  if (!Confine(d->webrtc.get(), network, why)) return hr::E_FAIL;
  // Connected before negotiation starts, so the end of gathering cannot pass unnoticed.
  d->handlers.push_back(
      Connect(d->webrtc.get(), "notify::ice-gathering-state", G_CALLBACK(OnGatheringState), d->health));
  d->handlers.push_back(
      Connect(d->webrtc.get(), "notify::connection-state", G_CALLBACK(OnConnectionState), d->health));
  // RTCP is handled by the rtpbin inside webrtcbin, so its signals are taken there. If it were not
  // found, lastReport would stay 0 and Gone would give the viewer up after kFirstReportTimeout.
  if (gst::ElementRef rtpbin = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(d->webrtc.get()), "rtpbin"))) {
    d->handlers.push_back(Connect(rtpbin.get(), "on-ssrc-active", G_CALLBACK(OnReport), d->health));
    d->handlers.push_back(Connect(rtpbin.get(), "on-bye-ssrc", G_CALLBACK(OnBye), d->health));
    d->handlers.push_back(Connect(rtpbin.get(), "on-timeout", G_CALLBACK(OnTimeout), d->health));
  }
  for (const auto& s : offer.sections) {
    const std::string m = std::to_string(s.mline);
    gst::ElementRef queue = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(made.get()), ("in" + m).c_str()));
    if (!queue) continue;
    gst::PadRef target = gst::PadRef::Adopt(gst_element_get_static_pad(queue.get(), "sink"));
    // Pads link only between elements of the same bin, so the queue's input is shown on the
    // branch's edge for the tee outside.
    gst_element_add_pad(made.get(), gst_ghost_pad_new(("in" + m).c_str(), target.get()));
  }
  if (!gst_bin_add(bin, made.get())) {
    why = "its branch could not join the writer";
    return hr::E_FAIL;
  }
  d->parent = bin;
  d->bin = std::move(made);
  d_ = std::move(d);
  QString failure;
  MediaResult result = hr::S_OK;
  GstState state = GST_STATE_NULL;
  // The change may finish asynchronously, so the state is waited for. A wait that times out is no
  // FAILURE, which is why the state reached is tested as well.
  if (gst_element_set_state(d_->bin.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE ||
      gst_element_get_state(d_->bin.get(), &state, nullptr,
                            std::chrono::duration_cast<std::chrono::nanoseconds>(kStateWait).count()) ==
          GST_STATE_CHANGE_FAILURE ||
      state != GST_STATE_PLAYING) {
    failure = QStringLiteral("its branch does not run");
    result = hr::E_FAIL;
  }
  if (Succeeded(result)) result = d_->Answer(offer, offerSdp, feeds, answerSdp, failure);
  if (Failed(result)) {
    why = failure.toStdString();
    Leave();
  }
  return result;
}

// Runs on a branch that is already PLAYING and blocks until it is done. On failure it leaves
// whatever it has linked so far, and Start clears that up through Leave.
MediaResult WebrtcViewer::Impl::Answer(const WebrtcOffer& offer, std::string_view offerSdp, const Feeds& feeds,
                                       std::string& answerSdp, QString& why) {
  GstElement* w = webrtc.get();
  GstSDPMessage* rawSdp = nullptr;
  // Copied because the parser wants a terminated string and a string_view need not be one.
  if (gst_sdp_message_new_from_text(std::string(offerSdp).c_str(), &rawSdp) != GST_SDP_OK) {
    SdpMessage dropped(rawSdp);
    why = QStringLiteral("the offer is no session description");
    return hr::E_INVALIDARG;
  }
  // Each section this server sends gets its own sink pad before the offer
  // is read: webrtcbin 1.22 answers an offer's section with a transceiver it
  // already holds for that kind and codec, and only receives otherwise.
  for (const auto& s : offer.sections) {
    const std::string m = std::to_string(s.mline);
    gst::ElementRef pay = gst::ElementRef::Adopt(gst_bin_get_by_name(GST_BIN(bin.get()), ("pay" + m).c_str()));
    if (!pay) continue;
    // Requesting the pad makes webrtcbin create the transceiver that is read from it next.
    gst::PadRef sink = gst::PadRef::Adopt(gst_element_request_pad_simple(w, "sink_%u"));
    gst::PadRef out = gst::PadRef::Adopt(gst_element_get_static_pad(pay.get(), "src"));
    GstWebRTCRTPTransceiver* rawTransceiver = nullptr;
    if (sink) g_object_get(sink.get(), "transceiver", &rawTransceiver, nullptr);
    const TransceiverRef transceiver = TransceiverRef::Adopt(rawTransceiver);
    if (!transceiver || !out || gst_pad_link(out.get(), sink.get()) != GST_PAD_LINK_OK) {
      why = QStringLiteral("its %1 section could not be linked").arg(QString::fromStdString(s.kind));
      return hr::VFW_E_CANNOT_CONNECT;
    }
    // The codec is set here, since a payloader exists only for a section that has one.
    const gst::CapsPtr preference = Preference(*s.codec, s.payloadType);
    g_object_set(transceiver.get(), "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, "codec-preferences",
                 preference.get(), nullptr);
  }
  const Description remote(gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, rawSdp));
  gst::PromisePtr set(gst_promise_new());
  g_signal_emit_by_name(w, "set-remote-description", remote.get(), set.get());
  if (!Await(set, "set-remote-description", why)) return hr::E_INVALIDARG;

  gst::PromisePtr created(gst_promise_new());
  g_signal_emit_by_name(w, "create-answer", nullptr, created.get());
  if (!Await(created, "create-answer", why)) return hr::E_FAIL;
  const GstStructure* reply = gst_promise_get_reply(created.get());
  const GValue* answerValue = reply ? gst_structure_get_value(reply, "answer") : nullptr;
  // The answer is borrowed from the promise's reply, so `created` has to outlive its use in
  // set-local-description.
  auto* answer = answerValue ? static_cast<GstWebRTCSessionDescription*>(g_value_get_boxed(answerValue)) : nullptr;
  if (!answer) {
    why = QStringLiteral("create-answer: no answer");
    return hr::E_FAIL;
  }
  gst::PromisePtr local(gst_promise_new());
  // Setting the local description is what starts the gathering of candidates.
  g_signal_emit_by_name(w, "set-local-description", answer, local.get());
  if (!Await(local, "set-local-description", why)) return hr::E_FAIL;

  // The answer goes with every candidate: the viewer gets no others.
  {
    std::unique_lock lock(health->mutex);
    // The condition is tested before sleeping, so gathering that has already finished costs no
    // wait. Other viewers' offers and ticks are held up meanwhile, as they share this thread.
    if (!health->gathered.wait_for(lock, kGatherWait, [&] { return health->gatheringComplete; })) {
      why = QStringLiteral("no candidates gathered within %1 s").arg(kGatherWait.count());
      return hr::E_FAIL;
    }
  }
  GstWebRTCSessionDescription* rawLocal = nullptr;
  // Read back from webrtcbin rather than taken from `answer`, which was made before the candidates
  // were gathered.
  g_object_get(w, "local-description", &rawLocal, nullptr);
  const Description described(rawLocal);
  const gst::CharPtr text(described ? gst_sdp_message_as_text(described->sdp) : nullptr);
  if (!text) {
    why = QStringLiteral("no local description");
    return hr::E_FAIL;
  }
  answerSdp = text.get();

  // Only now, with the branch running and answered, does it draw from the
  // shared encodings.
  for (const auto& s : offer.sections) {
    const std::string m = std::to_string(s.mline);
    gst::PadRef in = gst::PadRef::Adopt(gst_element_get_static_pad(bin.get(), ("in" + m).c_str()));
    if (!in) continue;
    // Two cases are enough: an input pad exists only for a video or audio section whose feed is
    // not null.
    GstElement* feed = s.kind == "video" ? feeds.video : feeds.audio;
    auto tap = std::make_unique<BranchTap>();
    if (Failed(tap->Link(feed, in.get()))) {
      why = QStringLiteral("its %1 section could not be linked to the encoding").arg(QString::fromStdString(s.kind));
      return hr::VFW_E_CANNOT_CONNECT;
    }
    taps.push_back(std::move(tap));
    // Its picture starts at a key frame, not at the next one due.
    if (s.kind == "video")
      gst_pad_push_event(in.get(), gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
  }
  // Restarted here so that the time spent gathering does not count against the wait for the first
  // report.
  startedAt = Clock::now();
  return hr::S_OK;
}

// The taps go first, so the shared tees stop pushing before the branch shuts down; then the
// handlers, so the shutdown is not recorded as the viewer's doing. An element has to be in NULL
// before its last reference goes. A second call does nothing.
void WebrtcViewer::Leave() {
  if (!d_) return;
  d_->taps.clear();
  d_->handlers.clear();
  gst_element_set_state(d_->bin.get(), GST_STATE_NULL);
  if (d_->parent) gst_bin_remove(d_->parent, d_->bin.get());
  d_.reset();
}

std::string WebrtcViewer::Gone(Clock::time_point now) const {
  if (!d_) return "it left";
  const Health& h = *d_->health;
  if (h.bye) return "it closed its connection";
  if (h.timedOut) return "its session timed out";
  if (h.failed) return "its connection failed";
  // Read once, so both tests below see the same value even if a report arrives between them.
  const std::int64_t last = h.lastReport;
  if (last == 0 && now - d_->startedAt > kFirstReportTimeout) return "it never reported";
  // With a last report at 118 s the viewer is kept at 128 s and given up just after. A report
  // newer than `now` gives a negative difference, which the signed type keeps below the limit.
  if (last != 0 && Ticks(now) - last > std::chrono::nanoseconds(kReportTimeout).count()) return "its reports stopped";
  return {};
}

}  // namespace vantora::wm
