/*
 * Reads a viewer's SDP offer and picks, for each media section, the codec to send. The text is
 * split into lines; each m= line opens a raw section, and the attribute lines after it fill in
 * that section's formats and direction. Only when all lines are read does Choose settle the codec,
 * because the formats it compares arrive on lines after the m= line. Sections without a usable
 * codec stay in the result, so a section's place there equals its mline.
 */
#include "platform/wm/WebrtcOffer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

namespace vantora::wm {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // The character goes in as unsigned char because std::tolower is undefined for negative values.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The whole text must be a number that fits an int: "96" gives 96, while "96x", an empty text and
// an overflow give nothing.
std::optional<int> Number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits at spaces, and a run of them yields no empty words. The words are views into the line, so
// its text must outlive them.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// What is sent is constrained baseline in packetization mode 1, which a
// decoder for any baseline profile (profile_idc 66, RFC 6184's
// profile-level-id "42xxxx") takes.
bool BaselineModeOne(std::string_view fmtp) {
  const std::string params = Lower(fmtp);
  if (params.find("packetization-mode=1") == std::string::npos) return false;
  const std::size_t at = params.find("profile-level-id=");
  // 17 is the length of "profile-level-id=", so the two characters compared are the first of its
  // value: "42e01f" passes, "64001f" does not. Offers that leave the parameter out are refused.
  return at != std::string::npos && params.compare(at + 17, 2, "42") == 0;
}

// What the rtpmap and fmtp lines say of one payload type. They may come in either order, and a
// type without an rtpmap line keeps an empty encoding, which matches no codec.
struct Format {
  std::string encoding;  // lower case, with its clock rate and channels
  std::string fmtp;
};

struct RawSection {
  WebrtcOffer::Section section;
  std::vector<int> order;  // payload types as the m= line lists them
  std::map<int, Format> formats;
  bool receives = true;    // the offerer takes media (not sendonly/inactive)
};

// Takes the first payload type in the m= line's order that can be sent, so the offerer's order
// decides. With "102 96", where 102 is baseline H.264 in mode 1 and 96 is VP8, H.264 is chosen. If
// nothing fits, the section's codec stays unset.
void Choose(RawSection& raw) {
  auto& s = raw.section;
  if (!raw.receives || (s.kind != "video" && s.kind != "audio")) return;
  for (int pt : raw.order) {
    const auto f = raw.formats.find(pt);
    if (f == raw.formats.end()) continue;
    const std::string& e = f->second.encoding;
    std::optional<WebrtcCodec> codec;
    if (s.kind == "video" && e == "vp8/90000") codec = WebrtcCodec::Vp8;
    if (s.kind == "video" && e == "h264/90000" && BaselineModeOne(f->second.fmtp)) codec = WebrtcCodec::H264;
    if (s.kind == "audio" && e == "opus/48000/2") codec = WebrtcCodec::Opus;
    if (codec) {
      s.codec = codec;
      s.payloadType = pt;
      return;
    }
  }
}

}  // namespace

const char* WebrtcCodecName(WebrtcCodec codec) {
  switch (codec) {
    case WebrtcCodec::Vp8:
      return "VP8";
    case WebrtcCodec::H264:
      return "H.264";
    case WebrtcCodec::Opus:
      return "Opus";
  }
  return "";
}

bool WebrtcOffer::Usable() const {
  return std::any_of(sections.begin(), sections.end(), [](const Section& s) { return s.codec.has_value(); });
}

// The pointer leads into the offer's own sections, so it is good only while the offer lives and
// they are unchanged.
const WebrtcOffer::Section* WebrtcOffer::Sending(std::string_view kind) const {
  for (const Section& s : sections)
    if (s.kind == kind && s.codec) return &s;
  return nullptr;
}

std::optional<WebrtcOffer> ReadWebrtcOffer(std::string_view sdp) {
  // The line end is part of the test, so a version such as "v=01" is refused.
  if (sdp.substr(0, 4) != "v=0\r" && sdp.substr(0, 4) != "v=0\n") return std::nullopt;
  std::vector<RawSection> raws;
  std::size_t at = 0;
  while (at < sdp.size()) {
    std::size_t end = sdp.find('\n', at);
    // The last line may come without a line end.
    if (end == std::string_view::npos) end = sdp.size();
    std::string_view line = sdp.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, 2) == "m=") {
      const auto words = Words(line.substr(2));
      RawSection raw;
      raw.section.mline = static_cast<int>(raws.size());
      raw.section.kind = words.empty() ? std::string() : std::string(words[0]);
      // The first three words are kind, port and protocol; formats follow. In "video 9
      // UDP/TLS/RTP/SAVPF 96 97" the order becomes 96, 97. Formats that are not numbers, as data
      // channels have, are passed over.
      for (std::size_t i = 3; i < words.size(); ++i)
        if (const auto pt = Number(words[i])) raw.order.push_back(*pt);
      raws.push_back(std::move(raw));
      continue;
    }
    // Attribute lines belong to the latest section, and back() needs one to exist.
    if (raws.empty()) continue;
    RawSection& raw = raws.back();
    if (line == "a=sendonly" || line == "a=inactive") raw.receives = false;
    for (const std::string_view prefix : {std::string_view("a=rtpmap:"), std::string_view("a=fmtp:")}) {
      if (line.substr(0, prefix.size()) != prefix) continue;
      const std::string_view rest = line.substr(prefix.size());
      const std::size_t space = rest.find(' ');
      const auto pt = Number(rest.substr(0, space));
      if (!pt || space == std::string_view::npos) continue;
      // Creates the entry on first mention, so the second of the two lines completes it:
      // "a=rtpmap:111 opus/48000/2" sets the encoding of 111, and its fmtp line adds the
      // parameters.
      Format& f = raw.formats[*pt];
      if (prefix == "a=rtpmap:") {
        f.encoding = Lower(rest.substr(space + 1));
      } else {
        f.fmtp = std::string(rest.substr(space + 1));
      }
    }
  }
  if (raws.empty()) return std::nullopt;
  WebrtcOffer offer;
  for (RawSection& raw : raws) {
    Choose(raw);
    offer.sections.push_back(raw.section);
  }
  return offer;
}

}  // namespace vantora::wm
