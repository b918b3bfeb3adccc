#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

namespace vantora {

// What leaving the TV-card page does for a card model: which audio devices
// it preselects and which audio-routing switches make its sound work.
enum class CardRule { None, UsbEmp, Emp, Usb2821, Cinergy, Hvr900, UsbAudio, Wintv88x, Medion, Encoder, Encoder88x };

// One card model: the code stored as "\MPEG_Hardware\MPEGType" and its name.
struct TCardType {
  std::uint16_t code;
  const char* name;
  CardRule rule;
};

// Codes below this one carry a hardware MPEG encoder.
inline constexpr int FirstCardWithoutEncoder = 22;

std::span<const TCardType> CardModels();

// The card list of the wizard, in its order; two entries keep a trailing
// blank, so rows are found by the trimmed entry.
QStringList WizardCardList();

// The row whose name equals the trimmed entry; null when there is none.
const TCardType* FindCardModel(const QString& cardListEntry);

inline bool CardHasEncoder(const TCardType& card) { return card.code < FirstCardWithoutEncoder; }

// The path a card's pictures take on Linux: uncompressed through the raw
// chain, an MPEG program stream from a V4L2 MPEG node through the encoder
// graph, compressed video decoded before the raw chain, or the "656" path
// (a separate encoder fed by the card's uncompressed output).
enum class LinuxPath { Raw, MpegEncoder, Decoded, Path656 };

struct CardOnLinux {
  const char* driver;  // the kernel driver(s) that serve the model; empty for none
  LinuxPath path;
  const char* note;  // what the user should know beyond the path; may be empty
};

// How Linux serves the card model of the code; every code of CardModels()
// has an entry.
CardOnLinux LinuxSupport(int code);
QString LinuxPathName(LinuxPath path);
// One line for the wizard: "Linux driver: ivtv. Path: MPEG encoder. ...".
QString LinuxSupportText(int code);

}  // namespace vantora
