// WebRTC viewers signalled by WHEP on a writer's port, with an offer as
// Chromium makes it: the answer, the refusals, the client limit, a DELETE
// that takes the viewer's branch out of the graph, the addresses a viewer
// is offered, that no router is asked for ports, and the STUN server a
// viewer's connection asks. Every viewer is offered 127.0.0.1 alone: no
// test sends a packet off this host.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QNetworkDatagram>
#include <QSet>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>

#include <functional>
#include <memory>

#include "WriterHarness.h"
#include "common/Log.h"
#include "common/ProgramFolder.h"
#include "platform/GstHandles.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

using namespace std::chrono_literals;

// The expectation does not stop the test: with the file missing, an empty offer is returned and
// the caller fails later on the reply's status. The edits below match the text of its m= lines, so
// a changed file must keep "SAVPF 96 98 102" and "SAVPF 111".
QByteArray ChromiumOffer() {
  QFile file(QStringLiteral(VANTORA_WM_TEST_DATA "/chromium_offer.sdp"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  return file.readAll();
}

// The webrtcbin elements in the graph, at any depth.
std::vector<gst::ElementRef> WebrtcBins(GstBin* graph) {
  std::vector<gst::ElementRef> found;
  gst::IteratorPtr it(gst_bin_iterate_recurse(graph));
  GValue item = G_VALUE_INIT;
  while (gst_iterator_next(it.get(), &item) == GST_ITERATOR_OK) {
    auto* element = GST_ELEMENT(g_value_get_object(&item));
    GstElementFactory* factory = gst_element_get_factory(element);
    // The GValue lets go of the element at the reset below, so the list needs a reference of its
    // own.
    if (factory && g_str_equal(GST_OBJECT_NAME(factory), "webrtcbin")) found.push_back(gst::ElementRef::Share(element));
    g_value_reset(&item);
  }
  g_value_unset(&item);
  return found;
}

// Whether a viewer's ICE agent would ask the LAN's router to forward ports.
bool AsksRouterForPorts(GstElement* webrtc) {
  // g_object_get hands back a new reference for an object property, so both the ICE object and the
  // agent inside it are put in owning pointers at once.
  GObject* ice = nullptr;
  g_object_get(webrtc, "ice-agent", &ice, nullptr);
  const gst::GObjectPtr<GObject> iceOwned(ice);
  GObject* agent = nullptr;
  g_object_get(ice, "agent", &agent, nullptr);
  const gst::GObjectPtr<GObject> agentOwned(agent);
  // Starts as TRUE so that a property that could not be read counts as asking the router, and
  // fails the test that expects otherwise.
  gboolean upnp = TRUE;
  g_object_get(agent, "upnp", &upnp, nullptr);
  return upnp;
}

// The addresses of an answer's candidates.
QSet<QByteArray> CandidateAddresses(const QByteArray& sdp) {
  QSet<QByteArray> addresses;
  for (const QByteArray& line : sdp.split('\n'))
    if (line.startsWith("a=candidate:")) addresses.insert(line.trimmed().split(' ').value(4));
  return addresses;
}

// An HTTP answer taken apart by Ask. The status stays 0 when no status line came, which matches
// none of the codes the tests expect.
struct Reply {
  int status = 0;
  QByteArray head;
  QByteArray body;
  QByteArray Header(const QByteArray& name) const {
    // Matches at the start of any line and in any letter case, and stops before the carriage
    // return. A header that is not there gives an empty value. The name goes into the pattern as
    // it is, so it must hold no regex characters.
    const QRegularExpression line(QStringLiteral("(?im)^%1: *([^\\r\\n]*)").arg(QString::fromLatin1(name)));
    return line.match(QString::fromLatin1(head)).captured(1).toLatin1();
  }
};

// The media sections of an answer, each with its lines.
QList<QByteArray> Sections(const QByteArray& sdp) {
  QList<QByteArray> sections;
  for (const QByteArray& line : sdp.split('\n')) {
    // Lines before the first m= belong to the whole session and are dropped, which is why the
    // BUNDLE group is looked for in the full body instead.
    if (line.startsWith("m=")) sections.append(QByteArray());
    // Trimming turns CRLF endings into a bare newline, so a test can match a whole line, as in
    // "a=sendonly\n".
    if (!sections.isEmpty()) sections.last() += line.trimmed() + "\n";
  }
  return sections;
}

// Viewers offered `addresses` alone.
wm::WebrtcNetwork Offering(std::vector<std::string> addresses, std::string stunServer = {}) {
  wm::WebrtcNetwork network;
  network.addresses = std::move(addresses);
  network.stunServer = std::move(stunServer);
  return network;
}

// Each test calls Start first, with the client limit and network it needs, then talks to the
// writer over real HTTP. Count asks the writer how many clients it has, while Viewers looks for
// webrtcbin elements in its pipeline; a viewer has fully gone only when both have dropped.
class WhepWriter : public ::testing::Test {
 protected:
  // The network, port and limit are set before the writer joins the graph and plays. An ASSERT
  // failing in here ends Start alone, not the test that called it.
  void Start(int maxUsers, wm::WebrtcNetwork network = Offering({"127.0.0.1"})) {
    port_ = FreePort();
    TASFWriter& w = h_.Writer();
    w.SetWebrtcNetwork(std::move(network));
    w.SetPort(port_);
    w.SetMaxUsers(maxUsers);
    ASSERT_EQ(wm::WriterBin::Join(w, h_.Graph()), hr::S_OK);
    ASSERT_EQ(w.ConfigureFilterUsingProfile(TestProfile(320, 240, 25, 404, "96 kbps, 44 kHz, stereo CBR")), hr::S_OK);
    w.RemoveSink(0);
    h_.AddSources({.live = true});
    ASSERT_TRUE(h_.Play());
  }

  // Sends one request on a connection of its own and takes the server's closing of it as the end
  // of the reply. If the server keeps it open, the wait runs out after 20 s and whatever has
  // arrived is parsed.
  Reply Ask(const QByteArray& method, const QByteArray& path, const QByteArray& contentType = {},
            const QByteArray& body = {}) {
    QTcpSocket s;
    s.connectToHost("127.0.0.1", port_);
    EXPECT_TRUE(s.waitForConnected(5000));
    QByteArray request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!contentType.isEmpty()) request += "Content-Type: " + contentType + "\r\n";
    // A POST states its length even when the body is empty; a GET, DELETE or OPTIONS without a
    // body sends no such header.
    if (!body.isEmpty() || method == "POST") request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    s.write(request + "\r\n" + body);
    QByteArray data;
    WaitFor([&] {
      data += s.readAll();
      return s.state() == QAbstractSocket::UnconnectedState;
    }, 20s);
    // Picks up what is still buffered once the wait has ended, by closing or by timeout.
    data += s.readAll();
    Reply r;
    const int split = data.indexOf("\r\n\r\n");
    r.head = data.left(split);
    r.body = split < 0 ? QByteArray() : data.mid(split + 4);
    // "HTTP/1.1 " is nine characters long, so "HTTP/1.1 201 Created" gives 201; empty data gives
    // 0.
    r.status = data.mid(9, 3).toInt();
    return r;
  }
  Reply Offer(const QByteArray& sdp) { return Ask("POST", "/whep", "application/sdp", sdp); }

  int Count() {
    // Stays -1 if the call sets nothing, so a failed query cannot pass for zero clients.
    int n = -1;
    h_.Writer().GetClientCount(n);
    return n;
  }
  std::vector<gst::ElementRef> Branches() { return WebrtcBins(GST_BIN(wm::WriterBin::Pipeline(h_.Writer()).get())); }
  int Viewers() { return static_cast<int>(Branches().size()); }

  WriterHarness h_;
  int port_ = 0;
};

// One way to change Chromium's offer, with the video codec and the two payload types the answer
// must then carry.
struct OfferCase {
  const char* name;
  std::function<QByteArray(QByteArray)> edit;
  const char* videoCodec;
  int videoPt;
  int audioPt;
};

class WhepOffers : public WhepWriter, public testing::WithParamInterface<OfferCase> {};

TEST_P(WhepOffers, AnswerIsSendonlyBundledWithTheOffersPayloadTypes) {
  Start(5);
  const Reply r = Offer(GetParam().edit(ChromiumOffer()));
  // Fatal, because the sections indexed below exist only in an accepted answer.
  ASSERT_EQ(r.status, 201) << r.head.constData() << "\n" << r.body.constData();
  EXPECT_TRUE(r.Header("Content-Type").startsWith("application/sdp")) << r.head.constData();
  EXPECT_TRUE(r.Header("Location").startsWith("/whep/")) << r.head.constData();
  // A browser lets a script from another origin read Location only if this header names it, and
  // that is the address the viewer needs for its DELETE.
  EXPECT_EQ(r.Header("Access-Control-Expose-Headers"), "Location");
  EXPECT_TRUE(r.body.contains("a=group:BUNDLE 0 1")) << r.body.constData();
  const QList<QByteArray> sections = Sections(r.body);
  ASSERT_EQ(sections.size(), 2) << r.body.constData();
  const QByteArray video = QByteArray::number(GetParam().videoPt);
  const QByteArray audio = QByteArray::number(GetParam().audioPt);
  // The newline closes the payload list, so just one type may be answered: for AsMade the line
  // must end in "SAVPF 96", and an answer repeating "96 98 102" fails.
  EXPECT_TRUE(sections[0].startsWith("m=video 9 UDP/TLS/RTP/SAVPF " + video + "\n")) << sections[0].constData();
  EXPECT_TRUE(sections[0].contains("a=rtpmap:" + video + " " + GetParam().videoCodec + "/90000"));
  EXPECT_TRUE(sections[1].startsWith("m=audio 9 UDP/TLS/RTP/SAVPF " + audio + "\n")) << sections[1].constData();
  EXPECT_TRUE(sections[1].contains("a=rtpmap:" + audio + " OPUS/48000/2"));
  for (const QByteArray& s : sections) EXPECT_TRUE(s.contains("a=sendonly\n")) << s.constData();
  // Bundled: the first section's candidates serve both.
  EXPECT_TRUE(sections[0].contains("a=candidate:")) << "the answer carries its candidates";
  EXPECT_EQ(CandidateAddresses(r.body), QSet<QByteArray>{"127.0.0.1"}) << r.body.constData();
  EXPECT_TRUE(WaitFor([&] { return Count() == 1; }, 5s));
}

// Gives VP8 and Opus other numbers, 96 becoming 120 and 111 becoming 109, to show that the answer
// follows the offer and no fixed table. The colon and space around a number confine the change to
// attribute lines such as "a=rtpmap:96 VP8/90000".
QByteArray Renumbered(QByteArray sdp) {
  return sdp.replace("SAVPF 96 98 102", "SAVPF 120 98 102")
      .replace(":96 ", ":120 ")
      .replace("SAVPF 111", "SAVPF 109")
      .replace(":111 ", ":109 ");
}

// H264First only moves 102 to the front of the video list, and the answer must change from VP8 to
// H264: the offer's order decides between codecs the server can send.
INSTANTIATE_TEST_SUITE_P(
    Chromium, WhepOffers,
    testing::Values(OfferCase{"AsMade", [](QByteArray s) { return s; }, "VP8", 96, 111},
                    OfferCase{"Renumbered", Renumbered, "VP8", 120, 109},
                    OfferCase{"H264First",
                              [](QByteArray s) { return s.replace("SAVPF 96 98 102", "SAVPF 102 96 98"); }, "H264",
                              102, 111}),
    [](const testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

TEST_F(WhepWriter, RefusalsSayWhy) {
  Start(5);
  EXPECT_EQ(Ask("POST", "/whep", "text/plain", ChromiumOffer()).status, 415);
  // With an empty type Ask leaves the header out, so a missing Content-Type is refused like a
  // wrong one.
  EXPECT_EQ(Ask("POST", "/whep", {}, ChromiumOffer()).status, 415);
  EXPECT_EQ(Offer("not a session description").status, 400);
  // VP9 and G.722 alone: nothing this server sends.
  QByteArray unusable = ChromiumOffer();
  // Only the m= lines are cut down. The rtpmap lines of the other codecs stay in the text, but a
  // type not listed in its m= line is not on offer.
  unusable.replace("SAVPF 96 98 102", "SAVPF 98").replace("SAVPF 111", "SAVPF 9");
  // Appended at the end, the line falls into the last media section, the audio one.
  unusable += "a=rtpmap:9 G722/8000\r\n";
  const Reply refused = Offer(unusable);
  EXPECT_EQ(refused.status, 400) << refused.body.constData();
  EXPECT_EQ(Ask("DELETE", "/whep/nobody").status, 404);
  EXPECT_EQ(Ask("GET", "/whep").status, 405);
  // A browser sends this preflight before a page of another origin may POST application/sdp.
  const Reply preflight = Ask("OPTIONS", "/whep");
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.Header("Access-Control-Allow-Origin"), "*");
  EXPECT_TRUE(preflight.Header("Access-Control-Allow-Methods").contains("POST"));
  // None of the refusals above may have taken a place or left a branch in the pipeline.
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(Viewers(), 0);
}

TEST_F(WhepWriter, ViewersHoldPlacesUntilDeleted) {
  Start(2);
  const Reply first = Offer(ChromiumOffer());
  const Reply second = Offer(ChromiumOffer());
  ASSERT_EQ(first.status, 201);
  ASSERT_EQ(second.status, 201);
  EXPECT_NE(first.Header("Location"), second.Header("Location"));
  EXPECT_TRUE(WaitFor([&] { return Count() == 2; }, 5s));
  const Reply full = Offer(ChromiumOffer());
  EXPECT_EQ(full.status, 503) << full.head.constData();
  // The refused third viewer must not have added a branch.
  EXPECT_EQ(Viewers(), 2);
  // Fatal, since the loop below would check nothing on an empty list.
  ASSERT_TRUE(WaitFor([&] { return h_.Writer().Clients().size() == 2; }, 5s));
  for (const auto& c : h_.Writer().Clients()) {
    EXPECT_EQ(c.protocol, "WebRTC");
    EXPECT_TRUE(c.address.starts_with("127.0.0.1:")) << c.address;
  }

  EXPECT_EQ(Ask("DELETE", first.Header("Location")).status, 200);
  EXPECT_TRUE(WaitFor([&] { return Count() == 1 && Viewers() == 1; }, 10s)) << Count() << " " << Viewers();
  // The first DELETE used up the viewer's path, so repeating it finds nobody.
  EXPECT_EQ(Ask("DELETE", first.Header("Location")).status, 404);
  EXPECT_EQ(Offer(ChromiumOffer()).status, 201) << "the place came free";
  EXPECT_TRUE(WaitFor([&] { return Count() == 2; }, 5s));
}

// Ended from the control interface by the address it is listed under, a
// WebRTC viewer goes as its own DELETE would take it.
TEST_F(WhepWriter, ADisconnectedViewerLeavesItsPlaceAndTheGraph) {
  Start(2);
  ASSERT_EQ(Offer(ChromiumOffer()).status, 201);
  // The list must have an entry before front() is called on it.
  ASSERT_TRUE(WaitFor([&] { return h_.Writer().Clients().size() == 1; }, 5s));
  const std::string address = h_.Writer().Clients().front().address;
  EXPECT_TRUE(h_.Writer().DisconnectClient(address));
  EXPECT_TRUE(WaitFor([&] { return Count() == 0 && Viewers() == 0 && h_.Writer().Clients().empty(); }, 10s))
      << Count() << " " << Viewers();
  // The address is no longer listed after the wait above, so a second call has nobody to end.
  EXPECT_FALSE(h_.Writer().DisconnectClient(address));
}

// Port mapping is off unless set: a viewer's ICE agent would otherwise
// multicast on the LAN for a router to forward its ports.
TEST_F(WhepWriter, ViewersAskNoRouterForPorts) {
  Start(5);
  ASSERT_EQ(Offer(ChromiumOffer()).status, 201);
  // Holds the references while the agent is queried, so the element cannot go away meanwhile.
  const std::vector<gst::ElementRef> branches = Branches();
  ASSERT_EQ(branches.size(), 1u);
  EXPECT_FALSE(AsksRouterForPorts(branches.front().get()));
}

TEST_F(WhepWriter, AnInterfaceNameStandsForItsAddresses) {
  Start(5, Offering({"lo"}));
  const Reply r = Offer(ChromiumOffer());
  ASSERT_EQ(r.status, 201) << r.body.constData();
  const QSet<QByteArray> offered = CandidateAddresses(r.body);
  EXPECT_TRUE(offered.contains("127.0.0.1")) << r.body.constData();
  // Taking both loopback addresses away must leave nothing. ::1 is allowed but not required, as a
  // host may run without IPv6.
  EXPECT_TRUE((offered - QSet<QByteArray>{"127.0.0.1", "::1"}).isEmpty()) << r.body.constData();
}

// An entry on no interface of this host is left out, and said once however
// many viewers come; with none left a viewer is refused, never offered
// every address instead.
TEST_F(WhepWriter, AddressesNotOnThisHostAreLeftOutAndSaidOnce) {
  QTemporaryDir logDir;
  // The log is pointed at the temporary folder and switched on before the writer starts, so that
  // nothing said about the addresses is missed.
  SetProgramFolder(logDir.path() + "/");
  SetLogEnabled(true);
  Start(5, Offering({"no-such-if0", "127.0.0.1", "198.51.100.7"}));
  for (int viewer = 0; viewer < 2; ++viewer) {
    const Reply r = Offer(ChromiumOffer());
    ASSERT_EQ(r.status, 201) << r.body.constData();
    EXPECT_EQ(CandidateAddresses(r.body), QSet<QByteArray>{"127.0.0.1"}) << r.body.constData();
  }
  SetLogEnabled(false);
  QFile log(LogFilePath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray text = log.readAll();
  for (const QByteArray entry : {"no-such-if0", "198.51.100.7"})
    EXPECT_EQ(text.count("Err - WebRTC address \"" + entry +
                         "\" is no address or interface of this host that is up; viewers are not offered it."),
              1)
        << text.constData();
}

TEST_F(WhepWriter, AViewerIsRefusedWhenNoneOfTheAddressesIsOnThisHost) {
  Start(5, Offering({"no-such-if0"}));
  const Reply r = Offer(ChromiumOffer());
  // The count of branches below shows that the refusal leaves no half-built viewer in the graph.
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body.trimmed(), "none of the WebRTC addresses set is on this host");
  EXPECT_EQ(Viewers(), 0);
  EXPECT_EQ(Count(), 0);
}

// A STUN server on loopback, answering every binding request with the
// address it came from.
class StunResponder {
 public:
  StunResponder() {
    // No port is given, so the system picks a free one, which Address reads back. The result of
    // the bind shows in Listening.
    socket_.bind(address_);
    QObject::connect(&socket_, &QUdpSocket::readyRead, [this] {
      // Takes every waiting datagram, since one signal may stand for several.
      while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram request = socket_.receiveDatagram();
        const QByteArray in = request.data();
        // A STUN header is 20 bytes long and starts with the message type. Anything shorter, or
        // not a binding request, is neither answered nor counted.
        if (in.size() < 20 || qFromBigEndian<quint16>(in.constData()) != 0x0001) continue;
        ++requests_;
        const quint32 cookie = qFromBigEndian<quint32>(in.constData() + 4);
        // 20 bytes of header, 4 of attribute header and 8 of address; the length field set below
        // leaves out the header and so says 12.
        QByteArray out(32, '\0');
        qToBigEndian<quint16>(0x0101, out.data());  // binding success
        qToBigEndian<quint16>(12, out.data() + 2);
        // The client matches a response to its request by the transaction ID, so these bytes must
        // come back unchanged.
        out.replace(4, 16, in.mid(4, 16));          // cookie and transaction
        qToBigEndian<quint16>(0x0020, out.data() + 20);  // XOR-MAPPED-ADDRESS
        qToBigEndian<quint16>(8, out.data() + 22);
        out[25] = 0x01;  // IPv4
        qToBigEndian<quint16>(static_cast<quint16>(request.senderPort()) ^ (cookie >> 16), out.data() + 26);
        qToBigEndian<quint32>(request.senderAddress().toIPv4Address() ^ cookie, out.data() + 28);
        socket_.writeDatagram(out, request.senderAddress(), static_cast<quint16>(request.senderPort()));
      }
    });
  }
  std::string Address() const {
    return "stun://" + address_.toString().toStdString() + ":" + std::to_string(socket_.localPort());
  }
  int Requests() const { return requests_; }
  bool Listening() const { return socket_.state() == QAbstractSocket::BoundState; }

 private:
  QHostAddress address_{QHostAddress::LocalHost};
  QUdpSocket socket_;
  int requests_ = 0;
};

TEST_F(WhepWriter, AViewersConnectionAsksTheStunServerSet) {
  // Bound before Start, because its port is part of the network settings handed to the writer.
  StunResponder stun;
  ASSERT_TRUE(stun.Listening());
  Start(5, Offering({"127.0.0.1"}, stun.Address()));
  const Reply r = Offer(ChromiumOffer());
  ASSERT_EQ(r.status, 201) << r.body.constData();
  // Needs no wait of its own: the responder runs in this thread's event loop, which Ask keeps
  // turning while the answer and its candidates are being made.
  EXPECT_GT(stun.Requests(), 0) << "no binding request reached " << stun.Address();
}

}  // namespace
}  // namespace vantora::test
