// A player's request head: the bytes come straight from the network.

#include <string_view>

#include "FuzzCheck.h"
#include "platform/wm/HttpRequest.h"

// Feeds arbitrary bytes to the head-end search and the head parser, then puts the queries to
// whatever request was parsed, so that a crash or a broken size bound ends the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantora::wm;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto end = FindHeadEnd(bytes)) FUZZ_CHECK(*end <= bytes.size());
  const auto request = ParseRequestHead(bytes);
  if (!request) return 0;
  FUZZ_CHECK(!request->method.empty() && !request->target.empty());
  for (const auto& [name, value] : request->headers) FUZZ_CHECK(request->Header(name).size() <= bytes.size());
  // The results are dropped: these calls only have to return, whatever the headers hold.
  request->ContentLength();
  request->IsWmspClient();
  request->WantsPlay();
  request->WantsStop();
  request->ClientId();
  if (const auto value = request->PragmaValue("client-id")) FUZZ_CHECK(value->size() <= bytes.size());
  return 0;
}
