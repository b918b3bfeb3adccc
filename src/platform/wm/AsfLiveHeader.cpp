/*
 * Turns a muxer's ASF header into the one a live broadcast sends, and reads the stream numbers out
 * of a header. Both entry points let HeaderObjects check the bytes and list the objects by
 * position and size, then walk that list. LiveAsfHeader copies object by object into a new string
 * and fills in sizes and counts afterwards, because the new content description changes the
 * length.
 */
#include "platform/wm/AsfLiveHeader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/wm/AsfGuids.h"

namespace vantora::wm {
namespace {

using asf::IsGuid;
using asf::kContentDescription;
using asf::kDataObject;
using asf::kFileProperties;
using asf::kHeaderObject;
using asf::kStreamProperties;
using asf::Le;

constexpr std::size_t kObjectHead = 24;         // GUID and size
constexpr std::size_t kHeaderObjectHead = 30;   // plus count and two reserved bytes
constexpr std::size_t kDataObjectStart = 50;
constexpr std::size_t kFilePropertiesSize = 104;
constexpr std::size_t kStreamPropertiesMin = 78;
constexpr std::uint32_t kBroadcastFlag = 0x1;
constexpr std::uint32_t kSeekableFlag = 0x2;

// Writes the low `bytes` bytes of v, lowest first: 3200 in 4 bytes becomes 80 0C 00 00.
void PutLe(char* p, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i, v >>= 8) p[i] = static_cast<char>(v & 0xFF);
}

struct Object {
  std::size_t at = 0;
  std::size_t size = 0;
};

// The objects inside the header object; nothing when a size runs outside it
// or the data object does not follow.
std::optional<std::vector<Object>> HeaderObjects(const std::string& h) {
  if (h.size() < kHeaderObjectHead || !IsGuid(h.data(), kHeaderObject)) return std::nullopt;
  const std::uint64_t headerSize = Le(h.data() + 16, 8);
  if (headerSize < kHeaderObjectHead || headerSize + kDataObjectStart > h.size()) return std::nullopt;
  if (!IsGuid(h.data() + headerSize, kDataObject)) return std::nullopt;
  std::vector<Object> objects;
  std::size_t at = kHeaderObjectHead;
  // The objects must fill the header exactly: with 10 bytes left over, the whole header is
  // refused. The minimum size of 24 also means that each round moves `at` forward.
  while (at < headerSize) {
    if (headerSize - at < kObjectHead) return std::nullopt;
    const std::uint64_t size = Le(h.data() + at + 16, 8);
    if (size < kObjectHead || size > headerSize - at) return std::nullopt;
    objects.push_back({at, static_cast<std::size_t>(size)});
    at += static_cast<std::size_t>(size);
  }
  return objects;
}

// UTF-16LE with its terminating zero; empty stays empty.
std::string Utf16Field(const QString& text) {
  if (text.isEmpty()) return {};
  std::string out;
  // The appended QChar(0) is the terminator: "Hi" becomes 48 00 69 00 00 00.
  for (const QChar c : text + QChar(0)) {
    out.push_back(static_cast<char>(c.unicode() & 0xFF));
    out.push_back(static_cast<char>(c.unicode() >> 8));
  }
  return out;
}

std::string ContentDescriptionObject(const AsfContentDescription& texts) {
  // Title, author, copyright, description, rating.
  const std::string fields[] = {Utf16Field(texts.title), Utf16Field(texts.author), Utf16Field(texts.copyright),
                                Utf16Field(texts.description), {}};
  std::string out(kContentDescription.begin(), kContentDescription.end());
  // Makes room for the size at offset 16, filled in last when it is known. The five lengths all
  // precede the first text, so five empty fields give 24 + 10 = 34 bytes.
  out.resize(kObjectHead);
  for (const auto& f : fields) {
    // A field is at most 65535 bytes long; longer texts are cut on a character.
    const std::size_t n = std::min<std::size_t>(f.size(), 0xFFFE);
    out.push_back(static_cast<char>(n & 0xFF));
    out.push_back(static_cast<char>(n >> 8));
  }
  for (const auto& f : fields) out.append(f, 0, std::min<std::size_t>(f.size(), 0xFFFE));
  PutLe(out.data() + 16, out.size(), 8);
  return out;
}

}  // namespace

std::optional<std::string> LiveAsfHeader(const std::string& header, const AsfContentDescription& texts) {
  const auto objects = HeaderObjects(header);
  if (!objects) return std::nullopt;
  std::string out = header.substr(0, kHeaderObjectHead);
  bool fileProperties = false;
  int count = 0;
  for (const Object& o : *objects) {
    const char* p = header.data() + o.at;
    if (IsGuid(p, kContentDescription)) continue;
    out.append(p, o.size);
    ++count;
    if (!IsGuid(p, kFileProperties)) continue;
    if (o.size < kFilePropertiesSize) return std::nullopt;
    fileProperties = true;
    // Points into the copy just appended, so it must not be used after the next append, which may
    // move the buffer.
    char* f = out.data() + out.size() - o.size;
    PutLe(f + 40, 0, 8);  // file size
    PutLe(f + 56, 0, 8);  // data packets count
    PutLe(f + 64, 0, 8);  // play duration
    PutLe(f + 72, 0, 8);  // send duration
    const auto flags = static_cast<std::uint32_t>(Le(f + 88, 4));
    // Flags of 2 become 1; the other bits stay as they were.
    PutLe(f + 88, (flags | kBroadcastFlag) & ~kSeekableFlag, 4);
    out += ContentDescriptionObject(texts);
    ++count;
  }
  if (!fileProperties) return std::nullopt;
  // Taken before the data object's start is appended, since this size covers the header object
  // alone.
  PutLe(out.data() + 16, out.size(), 8);
  PutLe(out.data() + 24, count, 4);
  const std::size_t data = out.size();
  // The input's own size field tells where its data object begins; the rewritten header may be
  // longer or shorter.
  out.append(header, static_cast<std::size_t>(Le(header.data() + 16, 8)), kDataObjectStart);
  PutLe(out.data() + data + 16, 0, 8);  // object size
  PutLe(out.data() + data + 40, 0, 8);  // total data packets
  return out;
}

std::vector<int> AsfStreamNumbers(const std::string& header) {
  std::vector<int> streams;
  const auto objects = HeaderObjects(header);
  if (!objects) return streams;
  for (const Object& o : *objects) {
    const char* p = header.data() + o.at;
    // The low 7 bits of the word at offset 72 are the stream number, so 0x8002 gives 2.
    if (IsGuid(p, kStreamProperties) && o.size >= kStreamPropertiesMin)
      streams.push_back(static_cast<int>(Le(p + 72, 2) & 0x7F));
  }
  return streams;
}

}  // namespace vantora::wm
