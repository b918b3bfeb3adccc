#pragma once

#include <QtGlobal>

namespace vantora::detail {

// Video carrier frequency in Hz of a channel of an analog tuning table (the
// table numbers the country table names); 0 when the table has no such
// channel.
qint64 ChannelFrequencyHz(int table, int channel);

// The tables of a country: cable and broadcast; false for an unknown code.
bool CountryTuningTables(int countryCode, int& cableTable, int& broadcastTable);

}  // namespace vantora::detail
