#pragma once

#include <string>
#include <string_view>

namespace vantora::wm {

// What the browser page shows of a source: its stream header's Title and
// Description, as the operator stored them.
struct BrowserPageText {
  std::string title;
  std::string description;
};

// `text` with every character that means something in HTML (also inside a
// quoted attribute) written as a character reference.
std::string EscapeHtml(std::string_view text);

// The page for a browser's `GET /`: it plays over WebRTC (WHEP on /whep)
// or else /live.webm, says which, polls /viewers.json for the viewer count
// and names the players' addresses at `host` (the request's Host header).
// A `full` broadcast gets the page with a message instead of the video.
std::string BrowserPageHtml(const BrowserPageText& text, std::string_view host, bool full);

// What the broadcast does as its viewers are told: "on", "stalled" (the
// source delivers nothing and the stream shows "No signal") or "paused".
enum class BroadcastCondition { On, Stalled, Paused };

// The body of /viewers.json: the source's client count, its limit and what
// the broadcast does.
std::string ViewerCountJson(int viewers, int limit, BroadcastCondition condition);

}  // namespace vantora::wm
