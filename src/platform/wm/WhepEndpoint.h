#pragma once

#include <string>
#include <string_view>

namespace vantora::wm {

// WHEP (RFC 9725) on a source's port: a viewer POSTs its SDP offer to
// "/whep", gets the answer and the place of its session, and DELETEs that
// place when it leaves. Browsers on another origin ask first with OPTIONS.
inline constexpr std::string_view kWhepPath = "/whep";

enum class WhepRoute {
  None,        // not a WHEP address
  Preflight,   // OPTIONS on /whep or a session
  Offer,       // POST /whep
  End,         // DELETE /whep/<session>
  NotAllowed,  // another method on a WHEP address
};

// `path` without its query.
WhepRoute WhepRouteOf(std::string_view method, std::string_view path);
// The session a DELETE names ("/whep/<id>" -> "<id>").
std::string WhepSessionOf(std::string_view path);
// "application/sdp", whatever its case and parameters.
bool IsSdpContentType(std::string_view contentType);

// What became of an offer: 201 with the session's id and the SDP answer,
// or a status with the reason in `text`.
struct WhepAnswer {
  int status = 201;
  std::string session;
  std::string text;
};

// The HTTP answers, each a whole response that closes the connection and
// carries what a browser's fetch needs to read it from another origin.
std::string WhepCreated(const WhepAnswer& answer, std::string_view serverName);
std::string WhepPreflightAnswer(std::string_view serverName);
std::string WhepStatus(int status, std::string_view text, std::string_view serverName);

}  // namespace vantora::wm
