#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace vantora::wm {

// The texts of the header's content description object.
struct AsfContentDescription {
  QString title, author, copyright, description;
};

// The muxer's header (header object plus the start of the data object) as a
// live broadcast must announce it: the header object counts the objects it
// holds, the file properties carry the broadcast flag (not seekable) with
// the sizes, counts and durations that a broadcast leaves unknown set to 0,
// the data object announces a size of 0 and no packet count, and the content
// description object holds `texts` (empty texts too, as zero-length fields).
// Nothing when the bytes are not such a header.
std::optional<std::string> LiveAsfHeader(const std::string& header, const AsfContentDescription& texts);

// The stream numbers a header declares, in header order.
std::vector<int> AsfStreamNumbers(const std::string& header);

}  // namespace vantora::wm
