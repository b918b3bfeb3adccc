#include "platform/graph/FrequencyTables.h"

#include <initializer_list>

#include "common/Countries.h"

namespace vantora::detail {
namespace {

// A run of channels spaced evenly: channel first..last at base + (n - first) * step.
struct Band {
  int first;
  int last;
  double baseMHz;
  double stepMHz;
};

qint64 FromBands(std::initializer_list<Band> bands, int channel) {
  for (const Band& b : bands)
    if (channel >= b.first && channel <= b.last)
      return static_cast<qint64>((b.baseMHz + (channel - b.first) * b.stepMHz) * 1e6 + 0.5);
  return 0;
}

// North American cable (EIA): low VHF, mid band, high VHF, super and hyper band.
qint64 UsaCable(int n) {
  return FromBands({{1, 1, 73.25, 0}, {2, 4, 55.25, 6}, {5, 6, 77.25, 6}, {7, 13, 175.25, 6}, {14, 22, 121.25, 6},
                    {23, 94, 217.25, 6}, {95, 99, 91.25, 6}, {100, 158, 649.25, 6}},
                   n);
}

qint64 UsaBroadcast(int n) {
  return FromBands({{2, 4, 55.25, 6}, {5, 6, 77.25, 6}, {7, 13, 175.25, 6}, {14, 69, 471.25, 6}}, n);
}

qint64 JapanBroadcast(int n) {
  return FromBands({{1, 3, 91.25, 6}, {4, 7, 171.25, 6}, {8, 12, 193.25, 6}, {13, 62, 471.25, 6}}, n);
}

qint64 JapanCable(int n) {
  if (n <= 12) return JapanBroadcast(n);
  return FromBands({{13, 22, 109.25, 6}, {23, 113, 223.25, 6}}, n);
}

// The CCIR plan: VHF E2..E12 and UHF 21..69.
qint64 CcirBroadcast(int n) { return FromBands({{2, 4, 48.25, 7}, {5, 12, 175.25, 7}, {21, 69, 471.25, 8}}, n); }

// The OIRT plan of Eastern Europe: R1..R12 and UHF 21..69.
qint64 OirtBroadcast(int n) {
  return FromBands({{1, 1, 49.75, 0}, {2, 2, 59.25, 0}, {3, 5, 77.25, 8}, {6, 12, 175.25, 8}, {21, 69, 471.25, 8}}, n);
}

// European cable, numbered in frequency order: E2..E12, S1..S20, S21..S41,
// then the UHF channels and beyond, up to 862 MHz.
qint64 EuropeanCable(int n) {
  const qint64 hz =
      FromBands({{1, 3, 48.25, 7}, {4, 11, 175.25, 7}, {12, 31, 105.25, 7}, {32, 52, 303.25, 8}, {53, 400, 471.25, 8}}, n);
  return hz <= 862000000 ? hz : 0;
}

}  // namespace

qint64 ChannelFrequencyHz(int table, int channel) {
  bool known = false;
  for (const ChannelRange& r : ChannelRanges())
    if (r.table == table) {
      known = true;
      if (channel < r.lowest || channel > r.highest) return 0;
    }
  if (!known) return 0;
  switch (table) {
    case 1: return UsaCable(channel);
    case 2: return UsaBroadcast(channel);
    case 3: return JapanCable(channel);
    case 4: return JapanBroadcast(channel);
    case 8: return OirtBroadcast(channel);
    case 5:
    case 11:
    case 23:
    case 27: return EuropeanCable(channel);
    default: return CcirBroadcast(channel);
  }
}

bool CountryTuningTables(int countryCode, int& cableTable, int& broadcastTable) {
  for (const CountryStandard& row : CountryStandards())
    if (row.code == countryCode) {
      cableTable = row.cableTable;
      broadcastTable = static_cast<int>(row.broadcastTable);
      return true;
    }
  return false;
}

}  // namespace vantora::detail
