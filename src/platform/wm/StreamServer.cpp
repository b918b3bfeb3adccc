#include "platform/wm/StreamServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

#include "common/Log.h"
#include "platform/ListenSocket.h"
#include "platform/wm/AsfClientStart.h"
#include "platform/wm/AsfLiveHeader.h"
#include "platform/wm/HlsViewers.h"
#include "platform/wm/HttpRequest.h"
#include "platform/wm/WebmFeed.h"
#include "platform/wm/WhepEndpoint.h"
#include "platform/wm/WmspFraming.h"

namespace vantora::wm {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::shared_ptr<const std::string>;

// A client must send its request within this time (slow peers), and its
// request line much sooner: a socket that says nothing is not a player.
constexpr auto kRequestDeadline = std::chrono::seconds(10);
constexpr auto kRequestLineDeadline = std::chrono::seconds(2);
// A client whose oldest unsent data is older than this is dropped, so one
// slow reader never holds memory or the others back.
constexpr auto kMaxLag = std::chrono::seconds(5);
constexpr std::size_t kMaxQueuedBytes = 16u << 20;
// The packets since the last key frame are kept for new clients, within bounds.
constexpr std::size_t kMaxCachedPackets = 4096;
constexpr std::size_t kMaxRequestBody = 64 * 1024;
// Connections beyond the client limit, for requests being read and answers
// being sent. One address may hold as many silent connections (no complete
// request head yet) as the client limit, since players behind one router
// arrive together. When the source's bound is spent, the connection silent
// the longest gives way to the newcomer (when an address's share is, that
// address's own), but only past a grace period: a player sends its request
// the moment it connects, so only a socket with nothing to say is ever
// pushed out. While the one to give way is still in its grace period,
// newcomers wait in the listen queue.
constexpr int kSpareConnections = 32;
constexpr auto kSilentGrace = std::chrono::milliseconds(500);
constexpr auto kStopFlushTime = std::chrono::milliseconds(500);
constexpr int kPollMs = 200;
constexpr auto kSnapshotInterval = std::chrono::milliseconds(500);
// Kept small so a stalled reader shows up as lag in our own queue soon.
constexpr int kSocketSendBuffer = 256 * 1024;
constexpr std::uint32_t kEndOfStreamOk = 0;
// A player's session (its client id) outlives the describe's connection so
// its play request can name it; one left unused this long is forgotten, and
// the table holds at most this many.
constexpr auto kSessionIdleTimeout = std::chrono::seconds(60);
constexpr std::size_t kMaxSessions = 1024;

const char kServerName[] = "Keldor-Vantora/1.91";
// What browsers ask for besides "/".
constexpr std::string_view kWebmPath = "/live.webm";
constexpr std::string_view kViewersPath = "/viewers.json";
constexpr std::string_view kHlsFolder = "/hls/";
constexpr std::string_view kHlsPlaylist = "live.m3u8";
constexpr auto kFreshPlaylistWait = std::chrono::milliseconds(1500);

enum class Phase { Request, Body, Streaming, Closing };
enum class Kind { Plain, WmspPlay, Web };

// The protocol the connections list names for a client.
const char* ProtocolName(Kind kind) {
  switch (kind) {
    case Kind::WmspPlay:
      return "MMS";
    case Kind::Web:
      return "Web";
    case Kind::Plain:
      break;
  }
  return "HTTP";
}

struct Packet {
  Bytes bytes;
  std::uint32_t number = 0;
  bool key = false;
};

struct Outgoing {
  std::string prefix;
  Bytes data;
  std::size_t offset = 0;  // across prefix and data
  Clock::time_point queuedAt;
  std::size_t Size() const { return prefix.size() + (data ? data->size() : 0); }
};

struct Client {
  int fd = -1;
  std::string address;  // the peer's address bytes
  std::string peer;     // address and port, for the connections list
  std::int64_t connectedSinceMs = 0;
  std::uint64_t sent = 0;
  Phase phase = Phase::Request;
  Kind kind = Kind::Plain;
  std::string in;
  HttpRequest request;
  std::string body;
  Clock::time_point acceptedAt;
  std::deque<Outgoing> out;
  std::size_t queuedBytes = 0;
  std::uint8_t sequence = 0;
  std::uint32_t clientId = 0;  // its streaming session; 0: none
  bool sessionReset = false;     // the session it named was unknown
  bool waitingForHeader = false;
  bool reserved = false;  // waits for the header on a client's place
  // An HLS playlist waits for a segment past the `segmentsBefore`th: for
  // segments to start with, or a newcomer's for a fresh one until `freshBy`.
  bool waitingForSegment = false;
  std::uint64_t segmentsBefore = 0;
  std::chrono::steady_clock::time_point freshBy{};
  std::uint64_t whepTicket = 0;  // waits on a client's place for its WebRTC answer
  // Cuts the first packets until every stream has begun.
  std::optional<AsfClientStart> start;

  bool Waiting() const { return phase == Phase::Request || phase == Phase::Body; }
  bool Silent() const { return fd >= 0 && phase == Phase::Request; }
  bool HoldsPlace() const {
    return fd >= 0 && (phase == Phase::Streaming || (waitingForHeader && reserved) || whepTicket != 0);
  }
  bool SentRequestLine() const { return phase != Phase::Request || in.find('\n') != std::string::npos; }
};

std::string AddressOf(const sockaddr_storage& peer) {
  if (peer.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(peer).sin_addr;
    return std::string(reinterpret_cast<const char*>(&a), sizeof a);
  }
  if (peer.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
    // An IPv4 peer on the IPv6 socket is the same address as on the IPv4 one.
    if (IN6_IS_ADDR_V4MAPPED(&a)) return std::string(reinterpret_cast<const char*>(&a) + 12, 4);
    return std::string(reinterpret_cast<const char*>(&a), sizeof a);
  }
  return {};
}

// "a.b.c.d:port" or "[v6]:port"; `addressBytes` as AddressOf gives them.
std::string PeerText(const sockaddr_storage& peer, const std::string& addressBytes) {
  const bool v4 = addressBytes.size() == 4;
  if (!v4 && addressBytes.size() != 16) return {};
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(v4 ? AF_INET : AF_INET6, addressBytes.data(), text, sizeof text);
  const in_port_t port = peer.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in&>(peer).sin_port
                                                   : reinterpret_cast<const sockaddr_in6&>(peer).sin6_port;
  const std::string portText = ":" + std::to_string(ntohs(port));
  return v4 ? text + portText : "[" + std::string(text) + "]" + portText;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

std::string StatusResponse(int code, const char* reason) {
  const std::string body = std::to_string(code) + " " + reason + "\r\n";
  return "HTTP/1.0 " + std::to_string(code) + " " + reason + "\r\nServer: " + kServerName +
         "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// Without a session (client id 0) the answer names none.
std::string EmptyOk(std::uint32_t clientId) {
  std::string r = std::string("HTTP/1.0 200 OK\r\nServer: ") + kServerName + "\r\nPragma: no-cache";
  if (clientId) r += ", client-id=" + std::to_string(clientId);
  return r + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// `reset`: the player named a session this server does not hold, and gets
// a new one.
std::string StreamResponse(const char* contentType, std::uint32_t clientId, bool wmsp, std::size_t length,
                           bool reset = false) {
  std::string r = std::string("HTTP/1.0 200 OK\r\nServer: ") + kServerName + "\r\nContent-Type: " + contentType +
                  "\r\nCache-Control: no-cache\r\n";
  if (wmsp)
    r += "Pragma: no-cache, client-id=" + std::to_string(clientId) + (reset ? ", xResetStrm=1" : "") +
         ", features=\"broadcast\"\r\n";
  else
    r += "Pragma: no-cache\r\n";
  if (length) r += "Content-Length: " + std::to_string(length) + "\r\n";
  return r + "Connection: close\r\n\r\n";
}

// A whole document in one answer; a HEAD gets its head alone.
std::string Document(const char* contentType, const std::string& body, bool head) {
  return StreamResponse(contentType, 0, false, body.size()) + (head ? std::string() : body);
}

// Fit for a cache in front: a segment never changes, the playlist is
// fetched anew well within a segment.
std::string HlsHead(const char* contentType, std::size_t length, bool immutable) {
  return std::string("HTTP/1.0 200 OK\r\nServer: ") + kServerName + "\r\nContent-Type: " + contentType +
         "\r\nContent-Length: " + std::to_string(length) + "\r\nCache-Control: " +
         (immutable ? "public, max-age=31536000, immutable" : "max-age=0") +
         "\r\nAccess-Control-Allow-Origin: *\r\nConnection: close\r\n\r\n";
}

// A WebRTC viewer as the connections list shows it; its media goes by the
// writer's output, not by this server.
struct WebrtcViewer {
  std::string peer;
  std::string userAgent;
  std::int64_t connectedSinceMs = 0;
};

struct WebPiece {
  enum class Type { Header, Data, KeyCluster, Reset };
  Type type;
  Bytes bytes;
};

}  // namespace

struct StreamServer::Impl {
  // Hand-over from the writer's streaming thread.
  std::mutex inboxMutex;
  std::string pendingHeader;
  AsfHeaderInfo pendingInfo;
  bool headerPending = false;
  std::vector<std::pair<Bytes, bool>> pendingPackets;
  std::vector<WebPiece> pendingWeb;
  std::vector<std::pair<std::uint64_t, WhepAnswer>> pendingWhepAnswers;
  std::vector<std::string> pendingWebrtcEnds;
  std::vector<std::string> pendingDisconnects;
  BrowserPageText pageText;

  std::thread thread;
  int wakeFd = -1;
  std::vector<int> listeners;
  int maxClients = 0;
  int port = 0;
  std::shared_ptr<WebDemand> webDemand;
  std::shared_ptr<Whep> whep;
  std::atomic<int> clientCount{0};
  std::atomic<BroadcastCondition> condition{BroadcastCondition::On};
  std::atomic<bool> stopping{false};
  mutable std::mutex snapshotMutex;
  std::vector<StreamClientInfo> snapshot;
  Clock::time_point snapshotAt;

  // Owned by the server thread.
  std::vector<std::unique_ptr<Client>> clients;
  std::string header;
  std::string wmspHeader;
  AsfHeaderInfo info;
  std::vector<int> streams;
  bool haveHeader = false;
  std::deque<Packet> sinceKey;
  std::uint32_t nextPacketNumber = 0;
  std::mt19937 random{std::random_device{}()};
  // Client id -> when the session was last used.
  std::unordered_map<std::uint32_t, Clock::time_point> sessions;
  WebmFeed webFeed;
  std::map<std::string, WebrtcViewer> webrtcViewers;  // by WHEP session
  std::shared_ptr<HlsPlaylist> hls;
  HlsViewers hlsViewers;
  std::uint64_t nextWhepTicket = 0;
  Clock::time_point acceptResumesAt;

  void Run();
  void TakeInbox();
  // Ends every connection and WebRTC viewer of the client at `address`.
  void Disconnect(const std::string& address);
  void Accept(int listener);
  // Free: a newcomer has a place (perhaps after an eviction); Later: the
  // one to give way is in its grace period until acceptResumesAt; Busy:
  // every connection is a client's, and the newcomer is told so.
  enum class Room { Free, Later, Busy };
  Room MakeRoom(Clock::time_point now);
  void MakeRoomAtAddress(const std::string& address, Clock::time_point now);
  // Reads what silent connections (of `address` alone, if given) have sent,
  // so none is judged while its request waits in its socket.
  void ReadSilent(const std::string* address);
  Client* LongestSilent(const std::string* address);
  int SilentAt(const std::string& address) const;
  int Open() const;
  void Read(Client& c);
  void HandleRequest(Client& c);
  // A describe or play: the session the player names, or a new one.
  void TakeSession(Client& c, Clock::time_point now);
  std::uint32_t NewSession(Clock::time_point now);
  bool SessionStreams(std::uint32_t id) const;
  // A stop ends the stream of the session it names.
  void HandleStop(Client& c);
  // Answers a browser's page and count requests; true when it did.
  bool HandleBrowserRequest(Client& c);
  void HandleWhep(Client& c, WhepRoute route, std::string_view path);
  // Answers an HLS player's request; true when it was one.
  bool HandleHls(Client& c, std::string_view path);
  void AnswerWaitingForSegment();
  void TakeWhep(std::vector<std::pair<std::uint64_t, WhepAnswer>>& answers, std::vector<std::string>& ends);
  void WaitForHeader(Client& c, bool play);
  void AnswerWaiting();
  void TakeWeb(std::vector<WebPiece>& pieces);
  int WebViewers() const;
  // A browser asks for its page's stream address again when playback starts
  // and may hold both connections a while; the page's address is its own
  // for every connection, so the later one is the same viewer.
  bool RepeatsViewer(const Client& c) const;
  void StartStreaming(Client& c, Kind kind);
  void Queue(Client& c, std::string prefix, Bytes data);
  void QueueText(Client& c, std::string text) { Queue(c, std::move(text), nullptr); }
  void QueuePacket(Client& c, const Packet& p);
  bool Flush(Client& c);
  void Finish(Client& c, std::string text);
  void Drop(Client& c, const QString& why);
  int Streaming() const;
  // Whether every place is taken. A full house is checked against the
  // sockets first: players that left since the last poll (a crowd closing
  // at once) still hold their places until their end is read.
  bool Full();
  // Reads the connections that already stream, so that a player who left
  // gives up its place; what they send is ignored as always.
  void NoticeDepartures();
  void PublishClients(Clock::time_point now, bool countChanged);
  void StopAll();
};

int StreamServer::Impl::Streaming() const {
  int n = static_cast<int>(webrtcViewers.size()) + hlsViewers.Count();
  for (const auto& c : clients)
    if (c->HoldsPlace() && !RepeatsViewer(*c)) ++n;
  return n;
}

bool StreamServer::Impl::Full() {
  if (Streaming() < maxClients) return false;
  NoticeDepartures();
  return Streaming() >= maxClients;
}

void StreamServer::Impl::NoticeDepartures() {
  for (std::size_t i = 0; i < clients.size(); ++i) {
    Client& c = *clients[i];
    if (c.fd >= 0 && (c.phase == Phase::Streaming || c.phase == Phase::Closing)) Read(c);
  }
}

bool StreamServer::Impl::RepeatsViewer(const Client& c) const {
  if (c.kind != Kind::Web) return false;
  for (const auto& other : clients) {
    if (other.get() == &c) return false;
    if (other->kind == Kind::Web && other->HoldsPlace() && other->address == c.address &&
        other->request.target == c.request.target)
      return true;
  }
  return false;
}

void StreamServer::Impl::Queue(Client& c, std::string prefix, Bytes data) {
  Outgoing o{std::move(prefix), std::move(data), 0, Clock::now()};
  c.queuedBytes += o.Size();
  c.out.push_back(std::move(o));
}

void StreamServer::Impl::QueuePacket(Client& c, const Packet& p) {
  Bytes bytes = p.bytes;
  if (c.start && !c.start->Done()) bytes = c.start->Take(bytes);
  if (!bytes) return;
  std::string prefix;
  if (c.kind == Kind::WmspPlay) prefix = WmspDataPrefix(p.number, c.sequence++, bytes->size());
  Queue(c, std::move(prefix), std::move(bytes));
}

void StreamServer::Impl::Finish(Client& c, std::string text) {
  c.phase = Phase::Closing;
  c.waitingForHeader = false;
  c.reserved = false;
  c.whepTicket = 0;
  QueueText(c, std::move(text));
}

void StreamServer::Impl::Drop(Client& c, const QString& why) {
  if (!why.isEmpty()) WriteLog(QStringLiteral("Inf - Network client dropped: ") + why);
  CloseFd(c.fd);
}

void StreamServer::Impl::StartStreaming(Client& c, Kind kind) {
  c.kind = kind;
  c.phase = Phase::Streaming;
  if (kind == Kind::Web) {
    QueueText(c, StreamResponse("video/webm", 0, false, 0) + webFeed.Header());
    for (const Bytes& b : webFeed.SinceKey()) Queue(c, {}, b);
    return;
  }
  if (kind == Kind::WmspPlay) {
    QueueText(c, StreamResponse("application/x-mms-framed", c.clientId, true, 0, c.sessionReset) + wmspHeader);
  } else {
    QueueText(c, StreamResponse("video/x-ms-asf", 0, false, 0) + header);
  }
  // Start at the last key frame so the picture comes at once.
  c.start.emplace(streams, info.videoStream, info.packetSize);
  for (const Packet& p : sinceKey) QueuePacket(c, p);
}

void StreamServer::Impl::WaitForHeader(Client& c, bool play) {
  // Answered when a header arrives, or at the request deadline.
  c.waitingForHeader = true;
  c.reserved = play;
  c.phase = Phase::Body;
}

bool StreamServer::Impl::HandleBrowserRequest(Client& c) {
  const HttpRequest& r = c.request;
  const std::string_view target = r.target;
  const std::string_view path = target.substr(0, target.find('?'));
  const bool head = r.method == "HEAD";
  if (path == kViewersPath) {
    Finish(c, Document("application/json", ViewerCountJson(Streaming(), maxClients, condition.load()), head));
    return true;
  }
  // Media players never ask for a page; browsers always do.
  if (path == "/" && r.Header("accept").find("text/html") != std::string::npos) {
    std::string host = r.Header("host");
    if (host.empty()) host = "localhost:" + std::to_string(port);
    BrowserPageText text;
    {
      std::lock_guard lock(inboxMutex);
      text = pageText;
    }
    Finish(c, Document("text/html; charset=utf-8", BrowserPageHtml(text, host, Full()), head));
    return true;
  }
  if (path == "/favicon.ico") {
    Finish(c, StatusResponse(404, "Not Found"));
    return true;
  }
  if (path != kWebmPath) return false;
  c.kind = Kind::Web;
  if (head) {
    Finish(c, StreamResponse("video/webm", 0, false, 0));
  } else if (!RepeatsViewer(c) && Full()) {
    Finish(c, StatusResponse(503, "Server Too Busy"));
  } else if (!webFeed.HasHeader()) {
    WaitForHeader(c, true);
  } else {
    StartStreaming(c, Kind::Web);
  }
  return true;
}

bool StreamServer::Impl::SessionStreams(std::uint32_t id) const {
  return std::any_of(clients.begin(), clients.end(), [&](const auto& c) {
    return c->fd >= 0 && c->kind == Kind::WmspPlay && c->phase == Phase::Streaming && c->clientId == id;
  });
}

std::uint32_t StreamServer::Impl::NewSession(Clock::time_point now) {
  std::erase_if(sessions, [&](const auto& s) { return now - s.second > kSessionIdleTimeout && !SessionStreams(s.first); });
  // Past the bound the session idle the longest goes; streaming ones are
  // fewer than the client limit, far below it.
  if (sessions.size() >= kMaxSessions) {
    auto oldest = sessions.end();
    for (auto s = sessions.begin(); s != sessions.end(); ++s)
      if (!SessionStreams(s->first) && (oldest == sessions.end() || s->second < oldest->second)) oldest = s;
    if (oldest != sessions.end()) sessions.erase(oldest);
  }
  std::uint32_t id = 0;
  while (id == 0 || sessions.contains(id)) id = random();
  sessions.emplace(id, now);
  return id;
}

void StreamServer::Impl::TakeSession(Client& c, Clock::time_point now) {
  // A request that waited for the header comes here a second time.
  if (c.clientId) return;
  const std::optional<std::uint32_t> named = c.request.ClientId();
  const auto known = named ? sessions.find(*named) : sessions.end();
  // A session that streams stays its player's: a second play naming it
  // gets a session of its own.
  if (known != sessions.end() && !SessionStreams(known->first)) {
    known->second = now;
    c.clientId = known->first;
    return;
  }
  c.sessionReset = named.has_value();
  c.clientId = NewSession(now);
}

void StreamServer::Impl::HandleStop(Client& c) {
  // A stop that names no session of this server stops nothing, and says so.
  const std::optional<std::uint32_t> id = c.request.ClientId();
  if (!id) {
    Finish(c, StatusResponse(400, "Bad Request"));
    return;
  }
  const auto known = sessions.find(*id);
  if (known == sessions.end()) {
    Finish(c, StatusResponse(404, "Not Found"));
    return;
  }
  known->second = Clock::now();
  for (auto& other : clients) {
    if (other->fd >= 0 && other->kind == Kind::WmspPlay && other->phase == Phase::Streaming && other->clientId == *id)
      Finish(*other, WmspEndPacket(kEndOfStreamOk));
  }
  Finish(c, EmptyOk(*id));
}

void StreamServer::Impl::HandleWhep(Client& c, WhepRoute route, std::string_view path) {
  switch (route) {
    case WhepRoute::Preflight:
      Finish(c, WhepPreflightAnswer(kServerName));
      return;
    case WhepRoute::End: {
      const std::string session = WhepSessionOf(path);
      if (!webrtcViewers.erase(session)) {
        Finish(c, WhepStatus(404, {}, kServerName));
        return;
      }
      {
        std::lock_guard lock(whep->mutex);
        if (whep->handler.end) whep->handler.end(session);
      }
      Finish(c, WhepStatus(200, {}, kServerName));
      return;
    }
    case WhepRoute::Offer:
      break;
    case WhepRoute::None:
    case WhepRoute::NotAllowed:
      Finish(c, WhepStatus(405, {}, kServerName));
      return;
  }
  if (!IsSdpContentType(c.request.Header("content-type"))) {
    Finish(c, WhepStatus(415, "An offer is sent as application/sdp.", kServerName));
    return;
  }
  if (Full()) {
    Finish(c, WhepStatus(503, "Server Too Busy", kServerName));
    return;
  }
  std::lock_guard lock(whep->mutex);
  if (!whep->handler.offer) {
    Finish(c, WhepStatus(503, "Not broadcasting.", kServerName));
    return;
  }
  // The place is held until the answer comes back.
  c.whepTicket = ++nextWhepTicket;
  whep->handler.offer(c.whepTicket, std::move(c.body), c.peer);
}

void StreamServer::Impl::TakeWhep(std::vector<std::pair<std::uint64_t, WhepAnswer>>& answers,
                                  std::vector<std::string>& ends) {
  for (const std::string& session : ends) webrtcViewers.erase(session);
  for (auto& [ticket, answer] : answers) {
    const auto asked = std::find_if(clients.begin(), clients.end(), [ticket = ticket](const auto& c) {
      return c->fd >= 0 && c->whepTicket == ticket;
    });
    if (asked == clients.end()) {
      // Nobody waits for it any more: the viewer goes again.
      if (answer.status == 201) {
        std::lock_guard lock(whep->mutex);
        if (whep->handler.end) whep->handler.end(answer.session);
      }
      continue;
    }
    Client& c = **asked;
    if (answer.status != 201) {
      Finish(c, WhepStatus(answer.status, answer.text, kServerName));
      continue;
    }
    webrtcViewers[answer.session] = {c.peer, c.request.Header("user-agent"), c.connectedSinceMs};
    Finish(c, WhepCreated(answer, kServerName));
  }
}

bool StreamServer::Impl::HandleHls(Client& c, std::string_view path) {
  if (path.substr(0, kHlsFolder.size()) != kHlsFolder) return false;
  const std::string_view name = path.substr(kHlsFolder.size());
  const HttpRequest& r = c.request;
  const bool head = r.method == "HEAD";
  const std::string userAgent = r.Header("user-agent");
  const auto now = Clock::now();
  if (!hlsViewers.Known(c.address, userAgent) && Full()) {
    Finish(c, StatusResponse(503, "Server Too Busy"));
    return true;
  }
  if (name == kHlsPlaylist) {
    hls->Fetched();
    // A player starts a fixed distance from the playlist's end, so a
    // newcomer's first playlist waits for the next segment (a segment and a
    // half at most): it then starts up to a segment nearer live. One with no
    // segments to start with waits for them, up to the request deadline.
    if (!hls->Playable() || !hlsViewers.Known(c.address, userAgent)) {
      hlsViewers.Fetched(c.address, c.peer, userAgent, 0, now);
      c.waitingForSegment = true;
      c.segmentsBefore = hls->AddedCount();
      c.freshBy = now + kFreshPlaylistWait;
      c.phase = Phase::Body;
      return true;
    }
    const std::string text = hls->Text();
    hlsViewers.Fetched(c.address, c.peer, userAgent, text.size(), now);
    Finish(c, HlsHead("application/vnd.apple.mpegurl", text.size(), false) + (head ? std::string() : text));
    return true;
  }
  const Bytes segment = hls->Segment(name);
  if (!segment) {
    Finish(c, StatusResponse(404, "Not Found"));
    return true;
  }
  hls->Fetched();
  hlsViewers.Fetched(c.address, c.peer, userAgent, segment->size(), now);
  Finish(c, HlsHead("video/mp2t", segment->size(), true));
  if (!head) Queue(c, {}, segment);
  return true;
}

void StreamServer::Impl::AnswerWaitingForSegment() {
  if (!hls->Playable()) return;
  const std::uint64_t added = hls->AddedCount();
  const auto now = Clock::now();
  for (auto& c : clients)
    if (c->fd >= 0 && c->waitingForSegment && (added > c->segmentsBefore || now >= c->freshBy)) {
      c->waitingForSegment = false;
      HandleRequest(*c);
    }
}

void StreamServer::Impl::HandleRequest(Client& c) {
  const HttpRequest& r = c.request;
  const bool wmsp = r.IsWmspClient();
  {
    const std::string_view target = r.target;
    const std::string_view path = target.substr(0, target.find('?'));
    if (const WhepRoute route = WhepRouteOf(r.method, path); route != WhepRoute::None) {
      HandleWhep(c, route, path);
      return;
    }
  }
  if (r.method == "GET" || r.method == "HEAD") {
    const std::string_view path = std::string_view(r.target).substr(0, r.target.find('?'));
    if (!wmsp && HandleHls(c, path)) return;
    if (!wmsp && HandleBrowserRequest(c)) return;
    const bool play = !wmsp || r.WantsPlay();
    if (play && Full()) {
      Finish(c, StatusResponse(503, "Server Too Busy"));
      return;
    }
    if (wmsp) TakeSession(c, Clock::now());
    if (!haveHeader) {
      WaitForHeader(c, play);
      return;
    }
    if (r.method == "HEAD") {
      Finish(c, StreamResponse("video/x-ms-asf", 0, false, 0));
    } else if (!wmsp) {
      StartStreaming(c, Kind::Plain);
    } else if (r.WantsPlay()) {
      StartStreaming(c, Kind::WmspPlay);
    } else {
      Finish(c, StreamResponse("application/vnd.ms.wms-hdr.asfv1", c.clientId, true, wmspHeader.size(),
                               c.sessionReset) +
                    wmspHeader);
    }
    return;
  }
  if (r.method == "POST" && r.WantsStop()) {
    HandleStop(c);
    return;
  }
  // KeepAlive and Log: answered for the session they name, if it is known.
  if (r.method == "POST" || r.method == "OPTIONS") {
    const std::optional<std::uint32_t> id = r.ClientId();
    const auto known = id ? sessions.find(*id) : sessions.end();
    if (known != sessions.end()) known->second = Clock::now();
    Finish(c, EmptyOk(known != sessions.end() ? *id : 0));
    return;
  }
  Finish(c, StatusResponse(501, "Not Implemented"));
}

void StreamServer::Impl::Read(Client& c) {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
    if (n == 0) {
      CloseFd(c.fd);
      return;
    }
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      if (errno == EINTR) continue;
      CloseFd(c.fd);
      return;
    }
    // Whatever a streaming or closing client sends is read and ignored.
    if (c.phase == Phase::Streaming || c.phase == Phase::Closing || c.waitingForHeader || c.whepTicket) continue;
    c.in.append(buf, static_cast<std::size_t>(n));
    if (c.phase == Phase::Request) {
      const auto end = FindHeadEnd(c.in);
      if (!end) {
        if (c.in.size() > kMaxRequestHead) Finish(c, StatusResponse(431, "Request Header Fields Too Large"));
        continue;
      }
      if (*end > kMaxRequestHead) {
        Finish(c, StatusResponse(431, "Request Header Fields Too Large"));
        continue;
      }
      auto parsed = ParseRequestHead(std::string_view(c.in).substr(0, *end));
      if (!parsed) {
        Finish(c, StatusResponse(400, "Bad Request"));
        continue;
      }
      c.request = std::move(*parsed);
      c.in.erase(0, *end);
      if (c.request.ContentLength() > kMaxRequestBody) {
        Finish(c, StatusResponse(413, "Payload Too Large"));
        continue;
      }
      c.phase = Phase::Body;
    }
    if (c.phase == Phase::Body && !c.waitingForHeader && c.in.size() >= c.request.ContentLength()) {
      c.body = c.in.substr(0, c.request.ContentLength());
      c.in.clear();
      HandleRequest(c);
    }
  }
}

int StreamServer::Impl::Open() const {
  return static_cast<int>(std::count_if(clients.begin(), clients.end(), [](const auto& c) { return c->fd >= 0; }));
}

int StreamServer::Impl::SilentAt(const std::string& address) const {
  return static_cast<int>(std::count_if(clients.begin(), clients.end(),
                                        [&](const auto& c) { return c->Silent() && c->address == address; }));
}

void StreamServer::Impl::ReadSilent(const std::string* address) {
  for (std::size_t i = 0; i < clients.size(); ++i) {
    Client& c = *clients[i];
    if (c.Silent() && (!address || c.address == *address)) Read(c);
  }
}

Client* StreamServer::Impl::LongestSilent(const std::string* address) {
  Client* longest = nullptr;
  for (auto& c : clients)
    if (c->Silent() && (!address || c->address == *address) && (!longest || c->acceptedAt < longest->acceptedAt))
      longest = c.get();
  return longest;
}

StreamServer::Impl::Room StreamServer::Impl::MakeRoom(Clock::time_point now) {
  const int budget = maxClients + kSpareConnections;
  if (Open() < budget) return Room::Free;
  NoticeDepartures();
  ReadSilent(nullptr);
  if (Open() < budget) return Room::Free;
  Client* longest = LongestSilent(nullptr);
  if (!longest) return Room::Busy;
  if (now - longest->acceptedAt < kSilentGrace) {
    acceptResumesAt = longest->acceptedAt + kSilentGrace;
    return Room::Later;
  }
  CloseFd(longest->fd);
  return Room::Free;
}

void StreamServer::Impl::MakeRoomAtAddress(const std::string& address, Clock::time_point now) {
  if (SilentAt(address) <= maxClients) return;
  ReadSilent(&address);
  if (SilentAt(address) <= maxClients) return;
  // The newcomer itself is never past its grace period.
  Client* longest = LongestSilent(&address);
  if (longest && now - longest->acceptedAt >= kSilentGrace) CloseFd(longest->fd);
}

void StreamServer::Impl::Accept(int listener) {
  for (;;) {
    const auto now = Clock::now();
    const Room room = MakeRoom(now);
    if (room == Room::Later) return;
    sockaddr_storage peer{};
    socklen_t peerSize = sizeof peer;
    const int fd =
        ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (room == Room::Busy) {
      const std::string busy = StatusResponse(503, "Server Too Busy");
      [[maybe_unused]] const ssize_t ignored = ::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL);
      ::close(fd);
      continue;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketSendBuffer, sizeof kSocketSendBuffer);
    auto c = std::make_unique<Client>();
    c->fd = fd;
    c->address = AddressOf(peer);
    c->peer = PeerText(peer, c->address);
    c->acceptedAt = now;
    c->connectedSinceMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    clients.push_back(std::move(c));
    // A player's request usually came with its connection.
    Client& added = *clients.back();
    Read(added);
    if (added.Silent()) MakeRoomAtAddress(added.address, now);
  }
}

bool StreamServer::Impl::Flush(Client& c) {
  while (!c.out.empty()) {
    iovec iov[64];
    int count = 0;
    for (auto it = c.out.begin(); it != c.out.end() && count < 63; ++it) {
      std::size_t skip = it->offset;
      if (skip < it->prefix.size()) {
        iov[count++] = {const_cast<char*>(it->prefix.data()) + skip, it->prefix.size() - skip};
        skip = 0;
      } else {
        skip -= it->prefix.size();
      }
      if (it->data && skip < it->data->size())
        iov[count++] = {const_cast<char*>(it->data->data()) + skip, it->data->size() - skip};
    }
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = static_cast<std::size_t>(count);
    ssize_t sent = ::sendmsg(c.fd, &msg, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      if (errno == EINTR) continue;
      CloseFd(c.fd);
      return false;
    }
    c.sent += static_cast<std::uint64_t>(sent);
    auto left = static_cast<std::size_t>(sent);
    while (left > 0 && !c.out.empty()) {
      Outgoing& o = c.out.front();
      const std::size_t remain = o.Size() - o.offset;
      if (left >= remain) {
        left -= remain;
        c.queuedBytes -= o.Size();
        c.out.pop_front();
      } else {
        o.offset += left;
        left = 0;
      }
    }
  }
  if (c.phase == Phase::Closing) {
    ::shutdown(c.fd, SHUT_WR);
    CloseFd(c.fd);
    return false;
  }
  return true;
}

void StreamServer::Impl::AnswerWaiting() {
  for (auto& c : clients)
    if (c->fd >= 0 && c->waitingForHeader) {
      c->waitingForHeader = false;
      c->reserved = false;
      HandleRequest(*c);
    }
}

void StreamServer::Impl::TakeWeb(std::vector<WebPiece>& pieces) {
  for (WebPiece& piece : pieces) {
    switch (piece.type) {
      case WebPiece::Type::Header:
        webFeed.SetHeader(*piece.bytes);
        AnswerWaiting();
        break;
      case WebPiece::Type::Data:
      case WebPiece::Type::KeyCluster:
        if (!webFeed.HasHeader()) break;
        webFeed.Add(piece.bytes, piece.type == WebPiece::Type::KeyCluster);
        for (auto& c : clients)
          if (c->fd >= 0 && c->phase == Phase::Streaming && c->kind == Kind::Web) Queue(*c, {}, piece.bytes);
        break;
      case WebPiece::Type::Reset:
        // The stream's viewers have what was sent; the page connects again.
        webFeed.Reset();
        for (auto& c : clients)
          if (c->fd >= 0 && c->phase == Phase::Streaming && c->kind == Kind::Web) c->phase = Phase::Closing;
        break;
    }
  }
}

int StreamServer::Impl::WebViewers() const {
  int n = 0;
  for (const auto& c : clients)
    if (c->fd >= 0 && c->kind == Kind::Web && (c->phase == Phase::Streaming || c->waitingForHeader)) ++n;
  return n;
}

void StreamServer::Impl::Disconnect(const std::string& address) {
  for (auto& c : clients)
    if (c->fd >= 0 && c->peer == address) CloseFd(c->fd);
  hlsViewers.Forget(address);
  // A WebRTC viewer ends as its own DELETE would end it.
  for (auto it = webrtcViewers.begin(); it != webrtcViewers.end();) {
    if (it->second.peer != address) {
      ++it;
      continue;
    }
    {
      std::lock_guard lock(whep->mutex);
      if (whep->handler.end) whep->handler.end(it->first);
    }
    it = webrtcViewers.erase(it);
  }
}

void StreamServer::Impl::TakeInbox() {
  std::string newHeader;
  bool gotHeader = false;
  std::vector<std::pair<Bytes, bool>> packets;
  std::vector<WebPiece> web;
  std::vector<std::pair<std::uint64_t, WhepAnswer>> whepAnswers;
  std::vector<std::string> webrtcEnds;
  std::vector<std::string> disconnects;
  {
    std::lock_guard lock(inboxMutex);
    if (headerPending) {
      newHeader = std::move(pendingHeader);
      info = pendingInfo;
      headerPending = false;
      gotHeader = true;
    }
    packets.swap(pendingPackets);
    web.swap(pendingWeb);
    whepAnswers.swap(pendingWhepAnswers);
    webrtcEnds.swap(pendingWebrtcEnds);
    disconnects.swap(pendingDisconnects);
  }
  for (const std::string& address : disconnects) Disconnect(address);
  TakeWeb(web);
  TakeWhep(whepAnswers, webrtcEnds);
  if (gotHeader && !haveHeader) {
    header = std::move(newHeader);
    streams = AsfStreamNumbers(header);
    wmspHeader = WmspHeaderPackets(header);
    haveHeader = true;
    AnswerWaiting();
  }
  for (auto& [bytes, key] : packets) {
    Packet p{std::move(bytes), nextPacketNumber++, key};
    if (p.key || sinceKey.size() >= kMaxCachedPackets) sinceKey.clear();
    sinceKey.push_back(p);
    for (auto& c : clients)
      if (c->fd >= 0 && c->phase == Phase::Streaming && c->kind != Kind::Web) QueuePacket(*c, p);
  }
}

void StreamServer::Impl::StopAll() {
  for (int& fd : listeners) CloseFd(fd);
  for (auto& c : clients) {
    if (c->fd < 0) continue;
    // Only the packet on its way is finished: a client never gets a packet
    // cut short, and the flush is over soon.
    if (c->phase == Phase::Streaming) {
      while (c->out.size() > 1 || (!c->out.empty() && c->out.front().offset == 0)) {
        c->queuedBytes -= c->out.back().Size();
        c->out.pop_back();
      }
    }
    if (c->phase == Phase::Streaming && c->kind == Kind::WmspPlay) {
      Finish(*c, WmspEndPacket(kEndOfStreamOk));
    } else if (c->phase == Phase::Streaming) {
      c->phase = Phase::Closing;
    } else {
      CloseFd(c->fd);
    }
  }
  const auto deadline = Clock::now() + kStopFlushTime;
  for (;;) {
    std::vector<pollfd> fds;
    for (auto& c : clients)
      if (c->fd >= 0 && Flush(*c)) fds.push_back({c->fd, POLLOUT, 0});
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (fds.empty() || left <= 0) break;
    ::poll(fds.data(), fds.size(), static_cast<int>(left));
  }
  for (auto& c : clients) CloseFd(c->fd);
  clients.clear();
  webrtcViewers.clear();
  clientCount = 0;
}

void StreamServer::Impl::Run() {
  std::vector<pollfd> fds;
  while (!stopping) {
    fds.clear();
    fds.push_back({wakeFd, POLLIN, 0});
    int timeoutMs = kPollMs;
    if (const auto paused = acceptResumesAt - Clock::now(); paused > Clock::duration::zero()) {
      timeoutMs = std::min<int>(
          timeoutMs, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(paused).count()));
    } else {
      for (int l : listeners) fds.push_back({l, POLLIN, 0});
    }
    const std::size_t firstClient = fds.size();
    for (auto& c : clients) {
      short events = POLLIN;
      if (!c->out.empty()) events |= POLLOUT;
      fds.push_back({c->fd, events, 0});
    }
    ::poll(fds.data(), fds.size(), timeoutMs);
    if (fds[0].revents & POLLIN) {
      std::uint64_t ignored = 0;
      [[maybe_unused]] const ssize_t n = ::read(wakeFd, &ignored, sizeof ignored);
    }
    if (stopping) break;
    for (std::size_t i = 1; i < firstClient; ++i)
      if (fds[i].revents & POLLIN) Accept(fds[i].fd);
    for (std::size_t i = firstClient; i < fds.size(); ++i) {
      Client& c = *clients[i - firstClient];
      if (c.fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) Read(c);
    }
    TakeInbox();
    AnswerWaitingForSegment();
    const auto now = Clock::now();
    hlsViewers.Expire(now);
    for (auto& c : clients) {
      if (c->fd < 0) continue;
      if (!c->SentRequestLine() && now - c->acceptedAt > kRequestLineDeadline) {
        // What arrived since the poll counts.
        Read(*c);
        if (c->fd < 0) continue;
        if (!c->SentRequestLine()) {
          CloseFd(c->fd);
          continue;
        }
      }
      if (c->Waiting() && now - c->acceptedAt > kRequestDeadline) {
        if (c->whepTicket)
          Finish(*c, WhepStatus(503, "No answer in time.", kServerName));
        else if (c->waitingForHeader || c->waitingForSegment)
          Finish(*c, StatusResponse(503, "Service Unavailable"));
        else
          CloseFd(c->fd);
        continue;
      }
      if (!c->out.empty() && c->phase == Phase::Streaming &&
          (now - c->out.front().queuedAt > kMaxLag || c->queuedBytes > kMaxQueuedBytes)) {
        Drop(*c, QStringLiteral("more than %1 s behind the live stream.").arg(kMaxLag.count()));
        continue;
      }
      Flush(*c);
    }
    // A session's idle time starts when its stream ends.
    for (const auto& c : clients)
      if (c->fd < 0 && c->kind == Kind::WmspPlay && c->phase == Phase::Streaming)
        if (const auto s = sessions.find(c->clientId); s != sessions.end()) s->second = now;
    std::erase_if(clients, [](const std::unique_ptr<Client>& c) { return c->fd < 0; });
    // A place came free before the grace period ended.
    if (Open() < maxClients + kSpareConnections) acceptResumesAt = {};
    const int streaming = Streaming();
    const bool countChanged = streaming != clientCount.exchange(streaming);
    webDemand->Tell(WebViewers() > 0);
    PublishClients(now, countChanged);
  }
  StopAll();
  std::lock_guard lock(snapshotMutex);
  snapshot.clear();
}

void StreamServer::Impl::PublishClients(Clock::time_point now, bool countChanged) {
  // Copying every client on every packet would cost the streaming loop for a
  // window that refreshes once a second.
  if (!countChanged && now - snapshotAt < kSnapshotInterval) return;
  snapshotAt = now;
  std::vector<StreamClientInfo> list;
  for (const auto& c : clients) {
    if (c->fd < 0 || c->phase != Phase::Streaming) continue;
    list.push_back({c->peer, ProtocolName(c->kind), c->request.Header("user-agent"),
                    c->connectedSinceMs, c->sent});
  }
  for (const auto& [session, v] : webrtcViewers) list.push_back({v.peer, "WebRTC", v.userAgent, v.connectedSinceMs, 0});
  hlsViewers.List(list);
  std::lock_guard lock(snapshotMutex);
  snapshot = std::move(list);
}

StreamServer::StreamServer()
    : webDemand_(std::make_shared<WebDemand>()), whep_(std::make_shared<Whep>()), hls_(std::make_shared<HlsPlaylist>()) {}

StreamServer::~StreamServer() { Stop(); }

MediaResult StreamServer::Start(int port, int maxClients) {
  Stop();
  if (port <= 0 || port > 65535 || maxClients <= 0) return hr::E_INVALIDARG;
  auto impl = std::make_unique<Impl>();
  int fd = -1;
  const MediaResult result = OpenListenSocket(port, fd);
  if (Failed(result)) return result;
  if (::listen(fd, 128) != 0 || !SetNonBlocking(fd)) {
    CloseFd(fd);
    return hr::NS_E_NETWORK_RESOURCE_FAILURE;
  }
  impl->listeners.push_back(fd);
  impl->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (impl->wakeFd < 0) {
    CloseFd(impl->listeners.front());
    return hr::NS_E_NETWORK_RESOURCE_FAILURE;
  }
  impl->maxClients = maxClients;
  impl->port = port;
  impl->webDemand = webDemand_;
  impl->whep = whep_;
  impl->hls = hls_;
  Impl* raw = impl.get();
  impl->thread = std::thread([raw] { raw->Run(); });
  impl_ = std::move(impl);
  // A new segment answers the players waiting for the first one.
  hls_->SetAddedHandler([this] { Wake(); });
  return hr::S_OK;
}

void StreamServer::Stop() {
  if (!impl_) return;
  hls_->SetAddedHandler(nullptr);
  impl_->stopping = true;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(impl_->wakeFd, &one, sizeof one);
  impl_->thread.join();
  CloseFd(impl_->wakeFd);
  impl_.reset();
}

bool StreamServer::Running() const { return impl_ != nullptr; }

int StreamServer::ClientCount() const { return impl_ ? impl_->clientCount.load() : 0; }

std::vector<StreamClientInfo> StreamServer::Clients() const {
  if (!impl_) return {};
  std::lock_guard lock(impl_->snapshotMutex);
  return impl_->snapshot;
}

bool StreamServer::Disconnect(const std::string& address) {
  if (!impl_) return false;
  {
    std::lock_guard lock(impl_->snapshotMutex);
    if (std::none_of(impl_->snapshot.begin(), impl_->snapshot.end(),
                     [&](const StreamClientInfo& c) { return c.address == address; }))
      return false;
  }
  {
    std::lock_guard lock(impl_->inboxMutex);
    impl_->pendingDisconnects.push_back(address);
  }
  Wake();
  return true;
}

void StreamServer::PushHeader(std::string header, const AsfHeaderInfo& info) {
  if (!impl_) return;
  {
    std::lock_guard lock(impl_->inboxMutex);
    impl_->pendingHeader = std::move(header);
    impl_->pendingInfo = info;
    impl_->headerPending = true;
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(impl_->wakeFd, &one, sizeof one);
}

void StreamServer::PushPacket(std::string packet, bool keyFrame) {
  if (!impl_) return;
  {
    std::lock_guard lock(impl_->inboxMutex);
    impl_->pendingPackets.emplace_back(std::make_shared<const std::string>(std::move(packet)), keyFrame);
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(impl_->wakeFd, &one, sizeof one);
}

}  // namespace vantora::wm

namespace vantora::wm {

void StreamServer::WebDemand::Tell(bool wanted) {
  std::lock_guard lock(mutex);
  if (!handler || wanted == told) return;
  told = wanted;
  handler(wanted);
}

void StreamServer::SetWebDemandHandler(std::function<void(bool wanted)> handler) {
  std::lock_guard lock(webDemand_->mutex);
  webDemand_->handler = std::move(handler);
  webDemand_->told = false;
}

void StreamServer::SetPageText(BrowserPageText text) {
  if (!impl_) return;
  std::lock_guard lock(impl_->inboxMutex);
  impl_->pageText = std::move(text);
}

void StreamServer::SetCondition(BroadcastCondition condition) {
  if (impl_) impl_->condition = condition;
}

void StreamServer::PushWebHeader(std::string header) {
  if (!impl_) return;
  {
    std::lock_guard lock(impl_->inboxMutex);
    impl_->pendingWeb.push_back({WebPiece::Type::Header, std::make_shared<const std::string>(std::move(header))});
  }
  Wake();
}

void StreamServer::PushWebData(std::string data, bool keyCluster) {
  if (!impl_) return;
  {
    std::lock_guard lock(impl_->inboxMutex);
    impl_->pendingWeb.push_back({keyCluster ? WebPiece::Type::KeyCluster : WebPiece::Type::Data,
                                 std::make_shared<const std::string>(std::move(data))});
  }
  Wake();
}

void StreamServer::ResetWeb() {
  if (!impl_) return;
  {
    std::lock_guard lock(impl_->inboxMutex);
    impl_->pendingWeb.push_back({WebPiece::Type::Reset, nullptr});
  }
  Wake();
}

void StreamServer::SetWhepHandler(WhepHandler handler) {
  std::lock_guard lock(whep_->mutex);
  whep_->handler = std::move(handler);
}

void StreamServer::AnswerWhep(std::uint64_t ticket, WhepAnswer answer) {
  if (!impl_) return;
  {
    std::lock_guard lock(impl_->inboxMutex);
    impl_->pendingWhepAnswers.emplace_back(ticket, std::move(answer));
  }
  Wake();
}

void StreamServer::EndWebrtcViewer(std::string session) {
  if (!impl_) return;
  {
    std::lock_guard lock(impl_->inboxMutex);
    impl_->pendingWebrtcEnds.push_back(std::move(session));
  }
  Wake();
}

void StreamServer::Wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(impl_->wakeFd, &one, sizeof one);
}

}  // namespace vantora::wm
