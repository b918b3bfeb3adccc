#pragma once

#include <QString>

#include <cstdint>
#include <span>

namespace vantora {

// Analog video standards in the order of the capture dialog's standard list;
// the index into this order is the "video-standard index".
inline constexpr int VideoStandardCount = 20;
std::uint32_t VideoStandardValue(int index);  // 0 for an index out of range
QString VideoStandardName(int index);

// One row of the country-name list: telephone country code and name.
struct CountryName {
  std::uint16_t code;
  const char* name;
};
// Alphabetical by name in character-code order (so "USA" comes before
// "Uganda"); several names share a code (1 for the North American numbering
// zone, 2 for Canada).
using TCountryList = std::span<const CountryName>;
TCountryList CountryList();

// One row of the country/standard table. Some codes occur more than once;
// every lookup takes the first row with the code.
struct CountryStandard {
  std::uint16_t code;
  std::uint16_t cableTable;
  std::uint32_t broadcastTable;
  std::uint32_t standard;
};
std::span<const CountryStandard> CountryStandards();

// Channel range of a tuner frequency table.
struct ChannelRange {
  std::uint16_t table;
  int lowest;
  int highest;
};
std::span<const ChannelRange> ChannelRanges();

// Video-standard index of a country's first row; 0 (NTSC M) for a code
// without a row or a standard outside the list.
int CountryToStandardIndex(int countryCode);

// True when the country's first row has NTSC M, NTSC M J or NTSC 433.
bool IsNtscCountry(int countryCode);

// What the capture dialog shows for a country name.
struct CountryTuningInfo {
  int cableTable = 0;
  int broadcastTable = 0;
  int cableLowest = 0;
  int cableHighest = 0;
  int airLowest = 0;
  int airHighest = 0;
  std::uint32_t standard = 0;
};

// Fills what it finds for the exact (case-sensitive) name and leaves the rest
// as the caller set it; false when the name is not in the list.
bool GetCountryTuningInfo(const QString& countryName, CountryTuningInfo& info);

}  // namespace vantora
