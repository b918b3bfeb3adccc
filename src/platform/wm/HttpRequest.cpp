#include "platform/wm/HttpRequest.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vantora::wm {
namespace {

// Lines are cut at the line feed, so the carriage return left at their end is dropped here too.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
  // above 127 can be as plain char.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool IsToken(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalpha(c) || c == '-'; });
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == Lower(prefix);
}

// Every comma-separated Pragma token as (lower-case name, value).
std::vector<std::pair<std::string, std::string>> PragmaTokens(const HttpRequest& r) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [name, value] : r.headers) {
    if (name != "pragma") continue;
    std::string_view rest = value;
    // Names are lowered, but values keep their case and quotes: xPlayStrm=1, features="a,b" gives
    // (xplaystrm, 1) and (features, "a,b"). An unclosed quote takes the rest of the header as one
    // item.
    while (!rest.empty()) {
      // A quoted value may hold commas (features="a,b").
      std::size_t end = 0;
      bool quoted = false;
      while (end < rest.size() && (quoted || rest[end] != ',')) {
        if (rest[end] == '"') quoted = !quoted;
        ++end;
      }
      const std::string_view item = Trim(rest.substr(0, end));
      rest = end < rest.size() ? rest.substr(end + 1) : std::string_view{};
      const std::size_t eq = item.find('=');
      if (eq == std::string_view::npos)
        out.emplace_back(Lower(item), std::string{});
      else
        out.emplace_back(Lower(Trim(item.substr(0, eq))), std::string(Trim(item.substr(eq + 1))));
    }
  }
  return out;
}

}  // namespace

// The comparison is exact, so a name passed with capitals finds nothing.
std::string HttpRequest::Header(std::string_view lowerName) const {
  for (const auto& [name, value] : headers)
    if (name == lowerName) return value;
  return {};
}

std::size_t HttpRequest::ContentLength() const {
  const std::string v = Header("content-length");
  std::size_t n = 0;
  const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // The whole value must be a number that fits: "12" gives 12, while "12abc", an overflowing
  // number or an absent header gives 0.
  return ec == std::errc{} && ptr == v.data() + v.size() ? n : 0;
}

bool HttpRequest::HasPragma(std::string_view token) const { return PragmaValue(token).has_value(); }

std::optional<std::string> HttpRequest::PragmaValue(std::string_view token) const {
  // Token names are stored in lower case, so callers may use any spelling; the first match wins.
  const std::string wanted = Lower(token);
  for (const auto& [name, value] : PragmaTokens(*this))
    if (name == wanted) return value;
  return std::nullopt;
}

bool HttpRequest::IsWmspClient() const {
  const std::string agent = Header("user-agent");
  return StartsWithNoCase(agent, "NSPlayer") || StartsWithNoCase(agent, "NSServer") ||
         StartsWithNoCase(agent, "Windows-Media-Player") || HasPragma("xClientGUID") || HasPragma("xPlayStrm");
}

// Only the exact value 1 counts; a bare token or xPlayStrm=0 does not ask to play.
bool HttpRequest::WantsPlay() const {
  const auto v = PragmaValue("xPlayStrm");
  return v && *v == "1";
}

bool HttpRequest::WantsStop() const {
  const auto v = PragmaValue("xStopStrm");
  return v && *v == "1";
}

std::optional<std::uint32_t> HttpRequest::ClientId() const {
  const auto v = PragmaValue("client-id");
  if (!v) return std::nullopt;
  std::uint32_t id = 0;
  const auto [ptr, ec] = std::from_chars(v->data(), v->data() + v->size(), id);
  // Trailing characters and numbers past 4294967295 are refused, so a bad token is never taken for
  // some other session.
  if (ec != std::errc{} || ptr != v->data() + v->size() || v->empty()) return std::nullopt;
  return id;
}

// The offset counts the blank line itself: for "GET / HTTP/1.0" followed by two CRLFs the match is
// at 14 and the result is 18. Bare line feeds are accepted when no CRLF pair is found.
std::optional<std::size_t> FindHeadEnd(std::string_view bytes) {
  const std::size_t crlf = bytes.find("\r\n\r\n");
  if (crlf != std::string_view::npos) return crlf + 4;
  const std::size_t lf = bytes.find("\n\n");
  if (lf != std::string_view::npos) return lf + 2;
  return std::nullopt;
}

std::optional<HttpRequest> ParseRequestHead(std::string_view head) {
  HttpRequest r;
  std::size_t lineEnd = head.find('\n');
  if (lineEnd == std::string_view::npos) return std::nullopt;
  const std::string_view line = Trim(head.substr(0, lineEnd));
  const std::size_t s1 = line.find(' ');
  // A missing first space carries over into s2, so the one check below covers both.
  const std::size_t s2 = s1 == std::string_view::npos ? s1 : line.find(' ', s1 + 1);
  if (s2 == std::string_view::npos) return std::nullopt;
  r.method = std::string(line.substr(0, s1));
  // For "GET /live HTTP/1.1" the spaces are at 3 and 9, which leaves 9 - 3 - 1 = 5 characters,
  // "/live".
  r.target = std::string(line.substr(s1 + 1, s2 - s1 - 1));
  r.version = std::string(line.substr(s2 + 1));
  if (!IsToken(r.method) || r.target.empty() || !StartsWithNoCase(r.version, "HTTP/")) return std::nullopt;

  std::string_view rest = head.substr(lineEnd + 1);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view h = Trim(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    // The blank line that ends the head comes through here as well.
    if (h.empty()) continue;
    const std::size_t colon = h.find(':');
    // One line without a name before its colon rejects the whole request. Only the first colon
    // splits, so "Host: a:80" keeps "a:80" as its value.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    r.headers.emplace_back(Lower(Trim(h.substr(0, colon))), std::string(Trim(h.substr(colon + 1))));
  }
  return r;
}

}  // namespace vantora::wm
