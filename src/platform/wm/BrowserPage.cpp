/*
 * Produces the HTML of the viewing page and the small JSON status that the page polls.
 * BrowserPageHtml escapes the caller's text, joins it with the fixed markup and style, and appends
 * one or two scripts. Markup and scripts are tied together by element ids, so an id changed in one
 * has to change in the other. The status script goes into every page, while the player script goes
 * only into a page that has a video. The state words written by ViewerCountJson are the keys the
 * status script looks up. Nothing is kept between calls.
 */
#include "platform/wm/BrowserPage.h"

namespace vantora::wm {
namespace {

// Plays over WebRTC (WHEP on /whep) when the browser and the network allow
// it, under a second behind, and otherwise the WebM stream of /live.webm,
// or HLS (/hls/live.m3u8) where the browser plays HLS itself but not WebM
// (phones), saying which. The video starts muted on its own as soon as it
// can play (the autoplay attribute waits for a readiness a live stream
// reaches seconds late), a WebM stream keeps near the live edge, and a lost
// stream reconnects. "?webm" or "?hls" in the page's address asks for that
// stream alone.
constexpr std::string_view kScript = R"JS(
const video = document.getElementById('video');
const unmute = document.getElementById('unmute');
const viewers = document.getElementById('viewers');
const notice = document.getElementById('notice');
const via = document.getElementById('via');
const query = new URLSearchParams(location.search);
let peer = null;
let session = null;
let hls = false;
function connect() {
  video.src = hls ? '/hls/live.m3u8' : '/live.webm?' + Date.now();
  video.play().catch(() => {});
}
function endSession() {
  if (session) fetch(session, {method: 'DELETE', keepalive: true}).catch(() => {});
  session = null;
  if (peer) peer.close();
  peer = null;
}
function useHttp() {
  endSession();
  video.srcObject = null;
  const hlsPlays = video.canPlayType('application/vnd.apple.mpegurl') !== '';
  const webmPlays = video.canPlayType('video/webm; codecs="vp8, opus"') !== '';
  hls = query.has('hls') || (hlsPlays && !webmPlays && !query.has('webm'));
  via.textContent = hls ? 'Playing the HLS stream.' : 'Playing the WebM stream over HTTP.';
  connect();
}
function until(test, ms) {
  return new Promise((resolve, reject) => {
    const t0 = Date.now();
    (function check() {
      if (test()) resolve();
      else if (Date.now() - t0 > ms) reject(new Error('timeout'));
      else setTimeout(check, 20);
    })();
  });
}
// The offer's candidates: until gathering completes, or 200 ms without a
// new one once one has come (a browser's host candidates come within
// milliseconds; its gathering may not complete for seconds), 2 s at most.
function gathered(pc) {
  return new Promise(resolve => {
    let quiet = null;
    const finish = () => { clearTimeout(quiet); clearTimeout(cap); resolve(); };
    const cap = setTimeout(finish, 2000);
    pc.addEventListener('icegatheringstatechange', () => { if (pc.iceGatheringState === 'complete') finish(); });
    pc.addEventListener('icecandidate', e => {
      if (!e.candidate) return finish();
      clearTimeout(quiet);
      quiet = setTimeout(finish, 200);
    });
  });
}
async function useWebrtc() {
  if (!window.RTCPeerConnection || query.has('webm') || query.has('hls')) throw new Error('off');
  peer = new RTCPeerConnection();
  const pc = peer;
  const stream = new MediaStream();
  pc.addTransceiver('video', {direction: 'recvonly'});
  pc.addTransceiver('audio', {direction: 'recvonly'});
  pc.ontrack = e => {
    if ('playoutDelayHint' in e.receiver) e.receiver.playoutDelayHint = 0;
    stream.addTrack(e.track);
    video.srcObject = stream;
  };
  const candidates = gathered(pc);
  await pc.setLocalDescription(await pc.createOffer());
  await candidates;
  const r = await fetch('/whep', {method: 'POST', headers: {'Content-Type': 'application/sdp'},
                                  body: pc.localDescription.sdp});
  if (r.status !== 201) throw new Error('WHEP ' + r.status);
  session = new URL(r.headers.get('Location'), location.href).href;
  await pc.setRemoteDescription({type: 'answer', sdp: await r.text()});
  await until(() => pc.connectionState === 'connected', 5000);
  via.textContent = 'Playing over WebRTC.';
  video.play().catch(() => {});
  pc.onconnectionstatechange = () => {
    if (pc.connectionState === 'failed' || pc.connectionState === 'closed') useHttp();
  };
}
video.muted = true;
video.addEventListener('canplay', () => { video.play().catch(() => {}); });
video.addEventListener('error', () => {
  if (video.srcObject) return;
  fetch('/viewers.json', {cache: 'no-store'}).then(r => r.json()).then(v => {
    if (v.viewers >= v.limit) notice.textContent = 'This broadcast is full. Try again later.';
  }).catch(() => {});
  setTimeout(connect, 2000);
});
video.addEventListener('ended', () => { if (!video.srcObject) setTimeout(connect, 1000); });
unmute.addEventListener('click', () => {
  video.muted = !video.muted;
  unmute.textContent = video.muted ? 'Unmute' : 'Mute';
});
setInterval(() => {
  const b = video.buffered;
  // Chromium's own HLS player offers nothing seekable in a live stream: it
  // keeps the distance it started at.
  if (video.srcObject || hls || !b.length || video.paused) return;
  const behind = b.end(b.length - 1) - video.currentTime;
  if (behind > 3) video.currentTime = b.end(b.length - 1) - 0.5;
  else video.playbackRate = behind > 1 ? 1.1 : 1.0;
}, 1000);
window.addEventListener('pagehide', endSession);
useWebrtc().catch(useHttp);
)JS";

// Runs on full pages too, so it may touch only elements that both kinds of page contain. A state
// without an entry in conditionText, such as "on", clears the condition line. A failed poll is
// swallowed and leaves the last count standing until the next one. Both scripts share the page's
// global scope: a top-level const declared here and again in kScript would be a syntax error that
// keeps the whole player script from running.
constexpr std::string_view kCountScript = R"JS(
const conditionText = {stalled: 'No signal from the source right now; the stream goes on.',
                       paused: 'The broadcast is paused.'};
function poll() {
  fetch('/viewers.json', {cache: 'no-store'}).then(r => r.json()).then(v => {
    document.getElementById('viewers').textContent = v.viewers;
    document.getElementById('condition').textContent = conditionText[v.state] || '';
  }).catch(() => {});
}
poll();
setInterval(poll, 1000);
)JS";

// Goes between the style tags unescaped. The #notice rule covers both uses of that id: the
// paragraph of a full page and the span beside the unmute button.
constexpr std::string_view kStyle =
    "body{font-family:sans-serif;margin:1.5em;max-width:60em;background:#f4f4f4;color:#222}"
    "video{width:100%;max-width:48em;background:#000;display:block}"
    "#notice{font-weight:bold;color:#a00}code{background:#e4e4e4;padding:0 .3em}";

}  // namespace

// Works in one pass from input to output, so the ampersands it writes are not escaped again: "a<b"
// becomes "a&lt;b". Calling it twice on the same text would show the reference itself, as
// "a&amp;lt;b". Bytes of multi-byte UTF-8 characters match none of the cases and pass through
// unchanged.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  // Only a lower bound: each reference is longer than the character it replaces, and the string
  // grows as needed.
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Title, description and host all come from outside this code, so each is escaped before it joins
// the markup; a new field needs the same. Only an empty title gets a replacement, while an empty
// description leaves an empty paragraph.
std::string BrowserPageHtml(const BrowserPageText& text, std::string_view host, bool full) {
  const std::string title = EscapeHtml(text.title.empty() ? std::string_view("Live broadcast") : text.title);
  const std::string where = EscapeHtml(host);
  // The style and scripts are string views, which are turned into strings here because operator+
  // does not join a string with a view before C++26.
  std::string body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
                     title + "</title><style>" + std::string(kStyle) + "</style></head>\n<body>\n<h1 id=\"title\">" +
                     title + "</h1>\n<p id=\"description\">" + EscapeHtml(text.description) + "</p>\n";
  // This notice is fixed text, while the other branch leaves its notice empty for the player
  // script to fill after a playback error.
  if (full) {
    body += "<p id=\"notice\">This broadcast is full. Try again later.</p>\n";
  } else {
    // The video starts muted because browsers commonly refuse to start sound without a click, and
    // the button's first label matches that state. There is no src: the player script picks the
    // source, and nothing is loaded before that.
    body += "<video id=\"video\" playsinline controls muted preload=\"none\"></video>\n"
            "<p><button id=\"unmute\" type=\"button\">Unmute</button> <span id=\"via\"></span> "
            "<span id=\"notice\"></span></p>\n";
  }
  // The dash stands until the first poll answers. The scripts follow the elements because an
  // inline script runs as soon as it is parsed, and the player script looks its elements up right
  // away.
  body += "<p id=\"condition\"></p>\n<p>Viewers: <span id=\"viewers\">-</span></p>\n"
          "<p>Media players: <code>http://" + where + "/</code> or <code>mms://" + where + "/</code></p>\n"
          "<p>Phones and HLS players: <code>http://" + where + "/hls/live.m3u8</code></p>\n"
          "<script>" + std::string(kCountScript) + "</script>\n";
  // A full page has no video or unmute button, so the player script would find null there and
  // throw at its first use of the video.
  if (!full) body += "<script>" + std::string(kScript) + "</script>\n";
  body += "</body></html>\n";
  return body;
}

// Needs no JSON escaping, since it writes only numbers and fixed words: 3 viewers of 50 while
// paused gives {"viewers":3,"limit":50,"state":"paused"}. After a playback error the player script
// compares the two numbers and shows the full notice once viewers reach the limit.
std::string ViewerCountJson(int viewers, int limit, BroadcastCondition condition) {
  // A condition not named here reads as "on", which shows no text. A new one needs a word here and
  // an entry under the same word in conditionText.
  const char* state = condition == BroadcastCondition::Stalled  ? "stalled"
                      : condition == BroadcastCondition::Paused ? "paused"
                                                                : "on";
  return "{\"viewers\":" + std::to_string(viewers) + ",\"limit\":" + std::to_string(limit) + ",\"state\":\"" +
         state + "\"}";
}

}  // namespace vantora::wm
