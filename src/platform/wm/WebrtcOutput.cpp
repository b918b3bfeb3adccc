/*
 * Carries the broadcast to WebRTC viewers: requests arrive on the server's thread, are posted to
 * one control thread, and there viewers are built, watched and removed. An offer starts the
 * encodings it needs or reuses running ones, builds a viewer on their tees and ends in one answer
 * to its ticket. A viewer that has joined goes through End, whether it left, died or the broadcast
 * stopped. The periodic Tick finds dead viewers and drops idle encodings. The tees, maps and idle
 * time have no lock, so they must stay with jobs on the control thread.
 */
#include "platform/wm/WebrtcOutput.h"

#include <QString>

#include <random>
#include <utility>

#include "common/Log.h"

namespace vantora::wm {
namespace {

// The shared encodings run on this long after the last viewer left, so a
// page reloaded finds them running.
constexpr auto kLinger = std::chrono::seconds(3);
constexpr auto kTick = std::chrono::milliseconds(500);

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

WebrtcOutput::WebrtcOutput(std::shared_ptr<StreamServer> server, WebrtcNetwork network)
    : server_(std::move(server)), network_(std::move(network)), control_([this] { Tick(); }, kTick) {}

WebrtcOutput::~WebrtcOutput() { Leave(); }

// Leaving first means a second Join starts without viewers, encodings or tees of the one before.
// One raw tee is enough, so a broadcast of sound alone can be joined too.
MediaResult WebrtcOutput::Join(const WriterTaps& taps) {
  Leave();
  if (!taps.bin || (!taps.rawVideoTee && !taps.rawAudioTee)) return hr::E_POINTER;
  // The tees are set before the handler below is installed, so the first offer already finds them.
  // The job captures `taps` by reference and therefore has to finish before Run returns.
  control_.Run([&] {
    bin_ = taps.bin;
    rawVideoTee_ = taps.rawVideoTee;
    rawAudioTee_ = taps.rawAudioTee;
  });
  // The server's thread asks; the pipeline changes on the control thread.
  server_->SetWhepHandler(
      {[this](std::uint64_t ticket, std::string sdp, std::string peer) {
         control_.Post([this, ticket, sdp = std::move(sdp), peer = std::move(peer)] { Offer(ticket, sdp, peer); });
       },
       [this](std::string session) {
         control_.Post([this, session = std::move(session)] { End(session, "it left"); });
       }});
  return hr::S_OK;
}

// An offer already queued runs either before Clear, which then ends its viewer, or after it, when
// the null bin_ gets it a 503.
void WebrtcOutput::Leave() {
  // No request reaches this output once the handler is gone.
  server_->SetWhepHandler({});
  control_.Run([this] { Clear(); });
}

void WebrtcOutput::Clear() {
  while (!viewers_.empty()) End(viewers_.begin()->first, "the broadcast stopped");
  const bool running = !encodings_.empty();
  // The encodings go after the viewers, whose branches are linked to their tees.
  encodings_.clear();
  if (running) WriteLog(QStringLiteral("Inf - WebRTC stream stopped."));
  bin_ = nullptr;
  rawVideoTee_ = rawAudioTee_ = nullptr;
}

// A null result has two meanings: with `why` empty the broadcast lacks the stream, with `why` set
// the encoding failed. The caller has to test `why` first.
WebrtcEncoding* WebrtcOutput::Encoding(WebrtcCodec codec, std::string& why) {
  if (const auto running = encodings_.find(codec); running != encodings_.end()) return running->second.get();
  GstElement* raw = codec == WebrtcCodec::Opus ? rawAudioTee_ : rawVideoTee_;
  if (!raw) return nullptr;  // the broadcast has no such stream: the section stays inactive
  auto made = std::make_unique<WebrtcEncoding>(codec);
  if (Failed(made->Join(bin_, raw))) {
    why = std::string("its ") + WebrtcCodecName(codec) + " encoding could not start";
    return nullptr;
  }
  if (encodings_.empty()) WriteLog(QStringLiteral("Inf - WebRTC stream started."));
  // Stored only once it has joined, so after a failure the next offer tries afresh.
  return (encodings_[codec] = std::move(made)).get();
}

WebrtcNetwork WebrtcOutput::ForViewer(std::string& why) {
  // A copy is narrowed, so network_ keeps the names as configured for the next lookup.
  WebrtcNetwork network = network_;
  if (network_.addresses.empty()) return network;
  // Interfaces come and go: the names are looked up for each viewer.
  const WebrtcAddresses resolved = ResolveWebrtcAddresses(network_.addresses);
  for (const std::string& entry : resolved.unknown)
    if (reportedUnknown_.insert(entry).second)
      WriteLog(QStringLiteral("Err - WebRTC address \"%1\" is no address or interface of this host that is up; "
                              "viewers are not offered it.")
                   .arg(Text(entry)));
  // Never every interface instead: the operator narrowed them on purpose.
  if (resolved.addresses.empty()) why = "none of the WebRTC addresses set is on this host";
  network.addresses = resolved.addresses;
  return network;
}

void WebrtcOutput::Offer(std::uint64_t ticket, const std::string& sdp, const std::string& peer) {
  const std::optional<WebrtcOffer> offer = ReadWebrtcOffer(sdp);
  if (!offer || !offer->Usable()) {
    server_->AnswerWhep(ticket, {400, {}, "The offer has no VP8, H.264 (constrained baseline) or Opus to receive."});
    return;
  }
  if (!bin_) {
    server_->AnswerWhep(ticket, {503, {}, "Not broadcasting."});
    return;
  }
  std::string why;
  WebrtcViewer::Feeds feeds;
  QStringList codecs;
  for (const char* kind : {"video", "audio"}) {
    const WebrtcOffer::Section* s = offer->Sending(kind);
    if (!s) continue;
    WebrtcEncoding* encoding = Encoding(*s->codec, why);
    // A failed encoding refuses the whole offer, a missing stream only its section: with a
    // broadcast of sound alone, an offer for both kinds skips video and still gets audio.
    if (!why.empty()) break;
    if (!encoding) continue;
    (std::string_view(kind) == "video" ? feeds.video : feeds.audio) = encoding->Tee();
    codecs << QString::fromUtf8(WebrtcCodecName(*s->codec));
  }
  // An encoding that cannot start is this server's fault; an offer for
  // streams the broadcast lacks is the viewer's.
  int status = why.empty() ? 400 : 500;
  if (why.empty() && !feeds.video && !feeds.audio) why = "the broadcast has nothing the offer takes";
  std::string session;
  std::string answer;
  auto viewer = std::make_unique<WebrtcViewer>(std::to_string(++nextSession_) + "-" +
                                               std::to_string(std::random_device{}()));
  if (why.empty()) {
    const WebrtcNetwork network = ForViewer(why);
    if (!why.empty() || Failed(viewer->Start(bin_, *offer, sdp, feeds, network, answer, why))) status = 500;
  }
  if (!why.empty()) {
    WriteLog(QStringLiteral("Err - WebRTC viewer %1 refused: %2.").arg(Text(peer), Text(why)));
    server_->AnswerWhep(ticket, {status, {}, why});
    return;
  }
  session = viewer->Session();
  viewers_[session] = {std::move(viewer), peer};
  WriteLog(QStringLiteral("Inf - WebRTC viewer joined: %1 (%2).").arg(Text(peer), codecs.join(QStringLiteral(", "))));
  server_->AnswerWhep(ticket, {201, session, std::move(answer)});
}

void WebrtcOutput::End(const std::string& session, const std::string& why) {
  const auto it = viewers_.find(session);
  // A session may already be gone, as when a DELETE arrives after Tick has ended it.
  if (it == viewers_.end()) return;
  const std::string peer = it->second.peer;
  it->second.viewer->Leave();
  viewers_.erase(it);
  server_->EndWebrtcViewer(session);
  WriteLog(QStringLiteral("Inf - WebRTC viewer left: %1, %2.").arg(Text(peer), Text(why)));
  if (viewers_.empty()) idleSince_ = WebrtcViewer::Clock::now();
}

void WebrtcOutput::Tick() {
  const auto now = WebrtcViewer::Clock::now();
  // Collected first and ended afterwards, because End erases from the map being walked here.
  std::vector<std::pair<std::string, std::string>> gone;
  for (const auto& [session, watching] : viewers_)
    if (std::string why = watching.viewer->Gone(now); !why.empty()) gone.emplace_back(session, std::move(why));
  for (const auto& [session, why] : gone) End(session, why);
  // With the last viewer gone at 10 s, a tick at 13 s keeps the encodings and one at 13.5 s drops
  // them. `now` was read before End set idleSince_, so the tick that ends the last viewer never
  // drops them itself.
  if (viewers_.empty() && !encodings_.empty() && now - idleSince_ > kLinger) {
    encodings_.clear();
    WriteLog(QStringLiteral("Inf - WebRTC stream stopped."));
  }
}

}  // namespace vantora::wm
