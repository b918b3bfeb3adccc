/*
 * Holds two fixed tables of TV card models and links them by name. One gives each model a code and
 * the rule for its sound, encoder or display. The other gives the texts that fill the wizard's
 * card list, in display order. A text chosen there is looked up by name to get its model back, and
 * that model then decides which fields the card page shows and which choices are made for the
 * source.
 */
#include "dialogs/WizardCards.h"

namespace vantora {
namespace {

using enum CardRule;

// FindCardModel searches these rows by name. The code matters for the encoder rules: ApplyCardRule
// copies it to choices_.cardCode, and Finish stores it as the MPEG type.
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

// Finish stores the position in this list as the TV card type, and LoadWizardDevicePage selects it
// again, so inserting or reordering entries changes what stored settings mean. Position and code
// differ: "Generic TV Card with MPEG HW Encoder" is at position 2 but has code 0.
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

}  // namespace

std::span<const TCardType> CardModels() { return kCardModels; }

QStringList WizardCardList() {
  QStringList list;
  for (const char* entry : kCardList) list.append(QString::fromLatin1(entry));
  return list;
}

const TCardType* FindCardModel(const QString& cardListEntry) {
  // Two list texts end in a space that the table names lack. Trimmed, "Pinnacle PCTV USB2 " at
  // position 31 finds the model with code 42.
  const QString name = cardListEntry.trimmed();
  for (const TCardType& card : kCardModels) {
    // The match is exact, including case. The pointer refers to the constant table, so it stays
    // valid and the caller must not free it.
    if (name == QLatin1String(card.name)) return &card;
  }
  // Reached for an empty or unknown text, so callers have to test for null.
  return nullptr;
}

}  // namespace vantora
