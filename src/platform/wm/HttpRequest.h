#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantora::wm {

// The head of one HTTP request as the network sink reads it.
struct HttpRequest {
  std::string method;
  std::string target;
  std::string version;
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-case

  // The first value of a header, empty when absent.
  std::string Header(std::string_view lowerName) const;
  std::size_t ContentLength() const;

  // Streaming-protocol view: the tokens of every Pragma header.
  bool HasPragma(std::string_view token) const;
  std::optional<std::string> PragmaValue(std::string_view token) const;
  // Windows Media players and servers (by User-Agent or their Pragmas).
  bool IsWmspClient() const;
  bool WantsPlay() const;
  bool WantsStop() const;
  // The session a player names with its client-id token; nothing when it
  // names none or the token is no 32-bit number.
  std::optional<std::uint32_t> ClientId() const;
};

inline constexpr std::size_t kMaxRequestHead = 8192;

// Where the head ends (just past the blank line), when it is complete.
std::optional<std::size_t> FindHeadEnd(std::string_view bytes);

// Parses a complete head; nothing when it is malformed.
std::optional<HttpRequest> ParseRequestHead(std::string_view head);

}  // namespace vantora::wm
