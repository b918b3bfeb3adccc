/*
 * Sorts WHEP requests by method and path and writes the HTTP replies as strings, keeping no state.
 * WhepRouteOf decides first; WhepSessionOf then serves a path it found to be a session. The
 * replies are all put together by Response, so errors carry the cross-origin headers as well.
 */
#include "platform/wm/WhepEndpoint.h"

#include <algorithm>
#include <cctype>

namespace vantora::wm {
namespace {

// Each line brings its own line end, as the block is spliced in whole. Without the exposed
// Location a page on another origin could not read where to send its DELETE.
constexpr std::string_view kCors =
    "Access-Control-Allow-Origin: *\r\n"
    "Access-Control-Allow-Methods: POST, DELETE, OPTIONS\r\n"
    "Access-Control-Allow-Headers: Content-Type\r\n"
    "Access-Control-Expose-Headers: Location\r\n";

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 415:
      return "Unsupported Media Type";
    case 503:
      return "Service Unavailable";
    default:
      break;
  }
  return "Internal Server Error";
}

// `extraHeaders` must end in CRLF when not empty, or it would run into the next header.
std::string Response(int status, std::string_view serverName, std::string_view extraHeaders, std::string_view type,
                     std::string_view body) {
  std::string r = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\nServer: " +
                  std::string(serverName) + "\r\n" + std::string(kCors) + std::string(extraHeaders);
  if (!type.empty()) r += "Content-Type: " + std::string(type) + "\r\n";
  return r + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
         std::string(body);
}

}  // namespace

WhepRoute WhepRouteOf(std::string_view method, std::string_view path) {
  const bool endpoint = path == kWhepPath;
  // The length test wants at least one character of id: "/whep/7" is a session, "/whep/" is no
  // route.
  const bool session = path.size() > kWhepPath.size() + 1 && path.substr(0, kWhepPath.size() + 1) == "/whep/";
  if (!endpoint && !session) return WhepRoute::None;
  if (method == "OPTIONS") return WhepRoute::Preflight;
  if (endpoint && method == "POST") return WhepRoute::Offer;
  if (session && method == "DELETE") return WhepRoute::End;
  return WhepRoute::NotAllowed;
}

// Tests only the length, not the prefix, so the path should have been routed first.
std::string WhepSessionOf(std::string_view path) {
  return path.size() > kWhepPath.size() + 1 ? std::string(path.substr(kWhepPath.size() + 1)) : std::string();
}

bool IsSdpContentType(std::string_view contentType) {
  std::string type(contentType.substr(0, contentType.find(';')));
  // Taken as unsigned char because tolower is undefined for negative values.
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto first = type.find_first_not_of(" \t");
  const auto last = type.find_last_not_of(" \t");
  return first != std::string::npos && type.substr(first, last - first + 1) == "application/sdp";
}

std::string WhepCreated(const WhepAnswer& answer, std::string_view serverName) {
  return Response(201, serverName, "Location: " + std::string(kWhepPath) + "/" + answer.session + "\r\n",
                  "application/sdp", answer.text);
}

std::string WhepPreflightAnswer(std::string_view serverName) {
  return Response(204, serverName, "Accept-Post: application/sdp\r\n", {}, {});
}

std::string WhepStatus(int status, std::string_view text, std::string_view serverName) {
  // "Not broadcasting." goes out as 19 bytes, its 17 and the line end.
  return Response(status, serverName, {}, text.empty() ? std::string_view() : "text/plain",
                  text.empty() ? std::string() : std::string(text) + "\r\n");
}

}  // namespace vantora::wm
