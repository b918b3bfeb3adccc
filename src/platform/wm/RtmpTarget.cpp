/*
 * Splits an RTMP server URL into scheme, host, port and application, and checks stream keys. The
 * parser works from left to right on a shrinking view: the scheme goes first, then the first slash
 * parts authority from path, and an explicit port is cut off before the host is checked. Any part
 * that does not fit ends the parse with nothing, so a returned server has passed every check.
 */
#include "platform/wm/RtmpTarget.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vantora::wm {
namespace {

bool IsControlOrSpace(char c) {
  // Through a signed char, bytes from 0x80 up would be negative and count as control characters;
  // the cast lets UTF-8 text pass.
  const auto u = static_cast<unsigned char>(c);
  return u <= 0x20 || u == 0x7f;
}

// The prefix must be given in lower case, since only the text's characters are folded.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char lower, char c) {
           return std::tolower(static_cast<unsigned char>(c)) == static_cast<unsigned char>(lower);
         });
}

bool IsHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
  });
}

bool IsBracketedIpv6(std::string_view host) {
  return host.size() > 2 && host.front() == '[' && host.back() == ']' &&
         std::all_of(host.begin() + 1, host.end() - 1,
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; });
}

}  // namespace

std::string RtmpServer::Address() const {
  return std::string(secure ? "rtmps://" : "rtmp://") + host + ':' + std::to_string(port) + '/' + application;
}

std::optional<RtmpServer> ParseRtmpServer(std::string_view url) {
  RtmpServer server;
  if (StartsWithNoCase(url, "rtmps://")) {
    server.secure = true;
    // Default for TLS, replaced below when the URL names a port; plain rtmp keeps the struct's
    // 1935.
    server.port = 443;
    url.remove_prefix(8);
  } else if (StartsWithNoCase(url, "rtmp://")) {
    url.remove_prefix(7);
  } else {
    return std::nullopt;
  }
  if (std::any_of(url.begin(), url.end(), IsControlOrSpace)) return std::nullopt;
  const std::size_t slash = url.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view authority = url.substr(0, slash);
  std::string_view path = url.substr(slash + 1);
  if (authority.find('@') != std::string_view::npos) return std::nullopt;

  // A port follows the last colon, except inside an IPv6 address's brackets.
  const std::size_t colon = authority.rfind(':');
  const std::size_t bracket = authority.rfind(']');
  // "[::1]" has its last colon before the bracket, so no port is read; "[::1]:1936" gives 1936. An
  // address without brackets loses its last group here and then fails the host check on its
  // remaining colons.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    const std::string_view digits = authority.substr(colon + 1);
    int port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // from_chars stops at the first character that is no digit, so the end is compared too:
    // "1935x" is refused, as are "host:" with no digits, 0 and 70000.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535)
      return std::nullopt;
    server.port = port;
    authority = authority.substr(0, colon);
  }
  if (!IsHostName(authority) && !IsBracketedIpv6(authority)) return std::nullopt;
  server.host = std::string(authority);

  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path.empty() || path.front() == '/') return std::nullopt;
  server.application = std::string(path);
  return server;
}

bool IsUsableStreamKey(std::string_view key) {
  return !key.empty() && key.size() <= 1024 && std::none_of(key.begin(), key.end(), IsControlOrSpace);
}

}  // namespace vantora::wm
