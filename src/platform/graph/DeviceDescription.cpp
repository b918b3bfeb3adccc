/*
 * Searches a node's formats and converts between four-character codes and text, with the first
 * character in the lowest byte.
 */
#include "platform/graph/DeviceDescription.h"

namespace vantora::detail {

bool V4l2NodeDescription::Offers(std::uint32_t fourcc) const {
  for (const V4l2FormatDescription& f : formats)
    if (f.fourcc == fourcc) return true;
  return false;
}

QString FourccText(std::uint32_t fourcc) {
  QString text;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((fourcc >> (8 * i)) & 0xFF);
    if (c != ' ' && c != '\0') text += QLatin1Char(c);
  }
  return text;
}

std::uint32_t FourccFromText(const QString& text) {
  // Exactly four bytes keep the loop's index in range: "H264" becomes 0x34363248, and "Y8" is
  // padded with two spaces.
  const QByteArray bytes = text.toLatin1().leftJustified(4, ' ', true);
  std::uint32_t fourcc = 0;
  for (int i = 0; i < 4; ++i) fourcc |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return fourcc;
}

}  // namespace vantora::detail
