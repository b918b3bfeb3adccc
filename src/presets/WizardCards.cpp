/*
 * Describes the TV cards offered in the wizard: their names, their codes, and how Linux drives
 * them. A list entry leads to its model through FindCardModel, and the model's code leads to the
 * driver, picture path and note through LinuxSupport. The tables are constant and built in, so the
 * lookups share no changing state.
 */
#include "presets/WizardCards.h"

namespace vantora {
namespace {

using enum CardRule;

// The code, not the row position, identifies a model: rows start at 30 and the cards with the
// Encoder rules follow from 0. Code 0 is therefore a real card and can't stand for "no card". The
// names are also the lookup keys for kCardList entries, so a changed spelling must be changed in
// both tables.
constexpr TCardType kCardModels[] = {
    {30, "Generic TV Card (NO Hardware Encoder)", None},
    {31, "Generic USB 2.0 TV Card", UsbEmp},
    {32, "ATI TV Wonder", None},
    {33, "Compro VideoMate", None},
    {34, "Hauppauge WinTV", None},
    {35, "Hercules TV Card", None},
    {36, "Lifeview FlyVideo", None},
    {37, "Pinnacle PCTV", None},
    {38, "Medion TV Card", None},
    {39, "GoodWay USB 2.0 CuteBox", Emp},
    {40, "WinFast LeadTek USB II Deluxe", Emp},
    {41, "Hercules Smart TV USB2", Emp},
    {42, "Pinnacle PCTV USB2", Usb2821},
    {43, "Pinnacle PCTV 100e", Usb2821},
    {44, "TerraTec Cinergy 200 USB", Cinergy},
    {45, "TerraTec Cinergy 250 USB", Cinergy},
    {46, "Hauppauge HVR 900 (analog)", Hvr900},
    {47, "Prodigy Hybrid TV USB (analog)", UsbAudio},
    {48, "Terratec Cinergy Hybrid T USB XS (analog)", UsbAudio},
    {49, "Hauppauge HVR 1100 (analog)", Wintv88x},
    {50, "Medion MD 8800 TV Card with Philips Saa7131", Medion},
    {0, "Generic TV Card with MPEG HW Encoder", Encoder},
    {1, "Generic Conexant BlackBird TV Card", Encoder},
    {2, "Generic Conexant Falcon TV Card", Encoder},
    {3, "Generic TV Card with WIS GO7007SB Chip", Encoder},
    {4, "Hauppauge PVR 150", Encoder},
    {5, "Hauppauge PVR 250", Encoder},
    {6, "Hauppauge PVR 350", Encoder},
    {7, "Hauppauge PVR 500", Encoder},
    {8, "Hauppauge PVR USB2", Encoder},
    {9, "Leadtek WinFast PVR2000", Encoder},
    {10, "Plextor ConvertX PX-M402U", Encoder},
    {11, "Plextor ConvertX PX-TV402U", Encoder},
    {12, "Lifeview TV Walker", Encoder},
    {13, "ATI Theater 550 PRO", Encoder},
    {14, "ATI TV Wonder Elite", Encoder},
    {15, "Sapphire Theatrix 550", Encoder},
    {16, "PowerColor Theater 550 PRO", Encoder},
    {17, "MSI Theater 550 PRO", Encoder},
    {18, "Visiontek Xtasy Theater 550", Encoder},
    {19, "ATI Theater 650 PRO (analog)", Encoder},
    {20, "Hauppauge HVR 1300 (analog)", Encoder88x},
    {21, "NVIDIA DualTV", Encoder},
};

// The order in which the names are offered, which differs from the order of kCardModels: generic
// entries come first, then the makers roughly by alphabet. Two entries end in a space;
// FindCardModel trims what it is given, so they still match their models.
constexpr const char* kCardList[] = {
    "Generic TV Card (NO Hardware Encoder)",
    "Generic USB 2.0 TV Card",
    "Generic TV Card with MPEG HW Encoder",
    "Generic Conexant BlackBird TV Card",
    "Generic Conexant Falcon TV Card",
    "Generic TV Card with WIS GO7007SB Chip",
    "ATI Theater 550 PRO",
    "ATI Theater 650 PRO (analog)",
    "ATI TV Wonder",
    "ATI TV Wonder Elite",
    "Compro VideoMate",
    "GoodWay USB 2.0 CuteBox",
    "Hauppauge HVR 900 (analog)",
    "Hauppauge HVR 1100 (analog)",
    "Hauppauge HVR 1300 (analog)",
    "Hauppauge PVR 150",
    "Hauppauge PVR 250",
    "Hauppauge PVR 350",
    "Hauppauge PVR 500",
    "Hauppauge PVR USB2",
    "Hauppauge WinTV",
    "Hercules Smart TV USB2",
    "Hercules TV Card",
    "Leadtek WinFast PVR2000",
    "Lifeview FlyVideo",
    "Lifeview TV Walker",
    "Medion MD 8800 TV Card with Philips Saa7131",
    "Medion TV Card",
    "MSI Theater 550 PRO",
    "Pinnacle PCTV",
    "Pinnacle PCTV 100e",
    "Pinnacle PCTV USB2 ",
    "Plextor ConvertX PX-M402U",
    "Plextor ConvertX PX-TV402U",
    "PowerColor Theater 550 PRO",
    "Prodigy Hybrid TV USB (analog)",
    "Sapphire Theatrix 550",
    "TerraTec Cinergy 200 USB",
    "TerraTec Cinergy 250 USB",
    "Terratec Cinergy Hybrid T USB XS (analog)",
    "Visiontek Xtasy Theater 550",
    "WinFast LeadTek USB II Deluxe ",
};


// The drivers that serve each model in Linux 6.1 and the path their
// pictures take through this program.
struct LinuxRow {
  // Same numbering as in kCardModels.
  int code;
  CardOnLinux support;
};

// Notes shared by several rows below; LinuxSupportText appends them as they are, so each is a full
// sentence with its own full stop.
constexpr const char* kNoLivePreview =
    "No LIVE preview: the card's picture node delivers only HM12 pictures, which nothing here reads.";
constexpr const char* kLivePreviewBeside = "LIVE preview through the card's uncompressed cx88 node.";
constexpr const char* kGo7007 = "The box delivers MJPEG or MPEG elementary video, not a program stream; it is "
                                "decoded before the raw chain.";
constexpr const char* kNoDriver = "No Linux driver drives this card's encoder or picture outputs.";

// Joined to kCardModels by code alone, so a new model needs a row here too or it gets
// LinuxSupport's fallback. The path tells how the pictures travel on Linux and need not follow
// from the model's card rule: code 21 has the Encoder rule there but takes the raw path here, as
// its note explains. Codes 3, 10, 11 and 12 share the go7007 driver and the decoded path.
constexpr LinuxRow kLinuxRows[] = {
    {30, {"bttv, cx88, saa7134, cx23885, em28xx (any V4L2 TV card driver)", LinuxPath::Raw, ""}},
    {31, {"em28xx (sound: em28xx-alsa or snd-usb-audio)", LinuxPath::Raw, ""}},
    {32, {"bttv", LinuxPath::Raw, ""}},
    {33, {"saa7134", LinuxPath::Raw, ""}},
    {34, {"bttv", LinuxPath::Raw, ""}},
    {35, {"saa7134", LinuxPath::Raw, ""}},
    {36, {"saa7134", LinuxPath::Raw, ""}},
    {37, {"bttv", LinuxPath::Raw, ""}},
    {38, {"saa7134", LinuxPath::Raw, ""}},
    {39, {"em28xx (sound: em28xx-alsa)", LinuxPath::Raw, ""}},
    {40, {"em28xx (sound: em28xx-alsa)", LinuxPath::Raw, ""}},
    {41, {"em28xx (sound: em28xx-alsa)", LinuxPath::Raw, ""}},
    {42, {"em28xx (sound: em28xx-alsa)", LinuxPath::Raw, ""}},
    {43, {"em28xx (sound: em28xx-alsa)", LinuxPath::Raw, ""}},
    {44, {"em28xx (sound: snd-usb-audio)", LinuxPath::Raw, ""}},
    {45, {"em28xx (sound: snd-usb-audio)", LinuxPath::Raw, ""}},
    {46, {"em28xx (sound: em28xx-alsa)", LinuxPath::Raw, ""}},
    {47, {"tm6000 (sound: tm6000-alsa)", LinuxPath::Raw, ""}},
    {48, {"em28xx (sound: snd-usb-audio)", LinuxPath::Raw, ""}},
    {49, {"cx88 (cx8800; sound: cx88-alsa)", LinuxPath::Raw, ""}},
    {50, {"saa7134 (sound: saa7134-alsa)", LinuxPath::Raw, ""}},
    {0, {"ivtv, cx18, pvrusb2, cx88-blackbird, cx23885 (417 encoder), saa7164", LinuxPath::MpegEncoder,
         "LIVE preview where the driver offers an uncompressed picture node beside the MPEG node."}},
    {1, {"cx88-blackbird (cx88 with a CX23416 encoder)", LinuxPath::MpegEncoder, kLivePreviewBeside}},
    {2, {"cx88-blackbird (cx88 with a CX23416 encoder)", LinuxPath::MpegEncoder, kLivePreviewBeside}},
    {3, {"go7007", LinuxPath::Decoded, kGo7007}},
    {4, {"ivtv (sound: ivtv-alsa)", LinuxPath::MpegEncoder, kNoLivePreview}},
    {5, {"ivtv (sound: ivtv-alsa)", LinuxPath::MpegEncoder, kNoLivePreview}},
    {6, {"ivtv (sound: ivtv-alsa)", LinuxPath::MpegEncoder, kNoLivePreview}},
    {7, {"ivtv, one device per encoder (sound: ivtv-alsa)", LinuxPath::MpegEncoder, kNoLivePreview}},
    {8, {"pvrusb2", LinuxPath::MpegEncoder, "No LIVE preview: the stick has no uncompressed picture node."}},
    {9, {"cx88-blackbird (cx88 with a CX23416 encoder)", LinuxPath::MpegEncoder, kLivePreviewBeside}},
    {10, {"go7007", LinuxPath::Decoded, kGo7007}},
    {11, {"go7007", LinuxPath::Decoded, kGo7007}},
    {12, {"go7007", LinuxPath::Decoded, kGo7007}},
    {13, {"", LinuxPath::Path656, kNoDriver}},
    {14, {"", LinuxPath::Path656, kNoDriver}},
    {15, {"", LinuxPath::Path656, kNoDriver}},
    {16, {"", LinuxPath::Path656, kNoDriver}},
    {17, {"", LinuxPath::Path656, kNoDriver}},
    {18, {"", LinuxPath::Path656, kNoDriver}},
    {19, {"", LinuxPath::Path656, kNoDriver}},
    {20, {"cx88-blackbird (sound: cx88-alsa)", LinuxPath::MpegEncoder, kLivePreviewBeside}},
    {21, {"saa7134 for its analog tuners", LinuxPath::Raw,
          "Linux drives no encoder on this card: its pictures take the raw chain."}},
};

}  // namespace

// A view of the constant table, valid for the program's whole run; nothing is copied and the
// caller frees nothing.
std::span<const TCardType> CardModels() { return kCardModels; }

// Entries keep their trailing spaces here, so a caller that compares them with model names
// directly would miss two; FindCardModel takes them as they are.
QStringList WizardCardList() {
  QStringList list;
  for (const char* entry : kCardList) list.append(QString::fromLatin1(entry));
  return list;
}

// Trims only the caller's text, so model names must be stored without outer spaces. The comparison
// is exact, case included: "Pinnacle PCTV USB2 " finds code 42, "pinnacle pctv usb2" finds
// nothing. The pointer leads into the constant table and stays valid; null means no such model, so
// callers must check it.
const TCardType* FindCardModel(const QString& cardListEntry) {
  const QString name = cardListEntry.trimmed();
  for (const TCardType& card : kCardModels) {
    if (name == QLatin1String(card.name)) return &card;
  }
  return nullptr;
}

// A linear search in which the first row with the code wins, so codes must stay unique. The result
// is a copy, though its texts still point at the built-in literals.
CardOnLinux LinuxSupport(int code) {
  for (const LinuxRow& row : kLinuxRows)
    if (row.code == code) return row.support;
  // An unknown code is not an error: it is treated as a card on the raw path. The texts are empty
  // rather than null because LinuxSupportText reads their first character unchecked.
  return CardOnLinux{"", LinuxPath::Raw, ""};
}

// Phrases fit for the middle of a sentence; LinuxSupportText adds the full stop.
QString LinuxPathName(LinuxPath path) {
  switch (path) {
    case LinuxPath::Raw: return QStringLiteral("raw (uncompressed pictures)");
    case LinuxPath::MpegEncoder: return QStringLiteral("MPEG encoder (program stream demultiplexed and decoded)");
    case LinuxPath::Decoded: return QStringLiteral("compressed video decoded, then raw");
    case LinuxPath::Path656: return QStringLiteral("656 (separate encoder fed by the card's uncompressed output)");
  }
  // The switch has no default, so compilers that warn about unhandled enumerators can point at a
  // newly added path. Until it gets a case, it comes out here as an empty string.
  return {};
}

// Builds one line from the driver, the path and an optional note. Code 8 gives "Linux driver:
// pvrusb2. Path: MPEG encoder (program stream demultiplexed and decoded). No LIVE preview: the
// stick has no uncompressed picture node."
QString LinuxSupportText(int code) {
  const CardOnLinux support = LinuxSupport(code);
  QString text = QStringLiteral("Linux driver: ") +
                 (*support.driver ? QString::fromLatin1(support.driver) : QStringLiteral("none")) +
                 QStringLiteral(". Path: ") + LinuxPathName(support.path) + QStringLiteral(".");
  // The space belongs to the note, so a card without one gets no trailing blank.
  if (*support.note) text += QLatin1Char(' ') + QString::fromLatin1(support.note);
  return text;
}

}  // namespace vantora
