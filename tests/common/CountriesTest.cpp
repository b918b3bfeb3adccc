// The country tables: fixed rows, the first-match rule, the standard index
// and the NTSC rule, and the tuning information the capture dialog shows.

#include <gtest/gtest.h>

#include <QSet>

#include <cstring>

#include "common/Countries.h"

namespace vantora {
namespace {

TEST(Countries, TellingRowsAreTheFirstRowsOfTheirCodes) {
  struct Row {
    int code, cable, air;
    const char* standard;
  };
  // A row reads code, cable table, broadcast table, standard name. Codes 7, 39 and 61 have more
  // than one row in the full table, so for them the values also pin down which row comes first.
  const Row rows[] = {
      {1, 1, 2, "NTSC M"},    {2, 1, 2, "NTSC M"},     {7, 27, 8, "SECAM D"},  {20, 27, 6, "SECAM B"},
      {33, 27, 10, "SECAM L"}, {39, 27, 14, "PAL B"},   {40, 27, 8, "PAL D"},   {44, 11, 12, "PAL I"},
      {49, 5, 6, "PAL B"},     {55, 1, 2, "PAL M"},     {61, 27, 16, "PAL B"},  {81, 3, 4, "NTSC M J"},
      {86, 23, 24, "PAL D"},   {91, 27, 6, "PAL B"},    {212, 27, 2, "SECAM B"}, {886, 1, 2, "NTSC M"},
  };
  for (const Row& r : rows) {
    const auto table = CountryStandards();
    const auto first = std::find_if(table.begin(), table.end(), [&](const auto& s) { return s.code == r.code; });
    // The iterator is dereferenced next, so a code without a row has to end the test here.
    ASSERT_NE(first, table.end()) << r.code;
    EXPECT_EQ(first->cableTable, r.cable) << r.code;
    // The table field is unsigned while the expected number is an int. The cast avoids comparing
    // signed with unsigned.
    EXPECT_EQ(first->broadcastTable, static_cast<std::uint32_t>(r.air)) << r.code;
    // The name is reached in two steps, code to index and index to name: 81 gives index 1, which
    // is "NTSC M J".
    EXPECT_EQ(VideoStandardName(CountryToStandardIndex(r.code)), QString::fromLatin1(r.standard)) << r.code;
  }
}

TEST(Countries, TablesHaveTheirShapeAndEveryNameCodeHasAStandard) {
  EXPECT_EQ(CountryStandards().size(), 219u);
  EXPECT_EQ(ChannelRanges().size(), 19u);
  const TCountryList names = CountryList();
  ASSERT_EQ(names.size(), 240u);
  EXPECT_STREQ(names.front().name, "Afghanistan");
  EXPECT_STREQ(names.back().name, "Zimbabwe");
  int sharingOne = 0;
  // Collecting the codes first turns the check of each name into a set lookup instead of a scan of
  // the 219 rows.
  QSet<int> codes;
  for (const CountryStandard& row : CountryStandards()) codes.insert(row.code);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      // Strictly less means ascending byte order and also rules out two equal names.
      EXPECT_LT(std::strcmp(names[i - 1].name, names[i].name), 0) << names[i].name;
    }
    EXPECT_TRUE(codes.contains(names[i].code)) << names[i].name;
    if (names[i].code == 1) ++sharingOne;
  }
  // 22 names share code 1, so going from a code back to a name is ambiguous.
  EXPECT_EQ(sharingOne, 22);
}

TEST(Countries, StandardIndexAndNtscRule) {
  // The index is a position in the list of standards. Index 0 stands both for a real NTSC M
  // country and for a code without a row, so it cannot tell whether the code was found.
  EXPECT_EQ(CountryToStandardIndex(1), 0);
  EXPECT_EQ(CountryToStandardIndex(81), 1);
  EXPECT_EQ(CountryToStandardIndex(49), 3);
  EXPECT_EQ(CountryToStandardIndex(9999), 0);  // no row: NTSC M
  EXPECT_EQ(VideoStandardName(9), QStringLiteral("PAL N"));
  EXPECT_EQ(VideoStandardName(19), QStringLiteral("PAL NC")) << "the lists' name of PAL N combination";
  EXPECT_EQ(VideoStandardValue(19), 0x100000u);
  // Index 20, one past the last index tried with a name, gives the value 0 instead of reading
  // beyond the list.
  EXPECT_EQ(VideoStandardValue(20), 0u);

  EXPECT_TRUE(IsNtscCountry(1));
  EXPECT_TRUE(IsNtscCountry(81));
  EXPECT_FALSE(IsNtscCountry(49));
  EXPECT_FALSE(IsNtscCountry(55));    // PAL M is not NTSC
  // Although 9999 maps to index 0 like code 1, it is not an NTSC country. The rule therefore
  // cannot rest on the index alone.
  EXPECT_FALSE(IsNtscCountry(9999));  // no row
}

TEST(Countries, TuningInfoByExactName) {
  CountryTuningInfo info;
  ASSERT_TRUE(GetCountryTuningInfo(QStringLiteral("Germany"), info));
  EXPECT_EQ(info.cableTable, 5);
  EXPECT_EQ(info.broadcastTable, 6);
  EXPECT_EQ(info.cableLowest, 1);
  EXPECT_EQ(info.cableHighest, 107);
  EXPECT_EQ(info.airLowest, 1);
  EXPECT_EQ(info.airHighest, 69);
  EXPECT_EQ(info.standard, VideoStandardValue(3));

  // The same record is filled a second time, so the values of Germany must be overwritten: the
  // highest cable channel goes from 107 to 368.
  ASSERT_TRUE(GetCountryTuningInfo(QStringLiteral("Kazakhstan"), info));  // code 7: Russia's row
  EXPECT_EQ(info.broadcastTable, 8);
  EXPECT_EQ(info.cableHighest, 368);

  CountryTuningInfo untouched;
  // The odd value shows whether a failed lookup writes to the record. The lower-case name must
  // fail, since names match by case, and -5 must survive.
  untouched.cableTable = -5;
  EXPECT_FALSE(GetCountryTuningInfo(QStringLiteral("germany"), untouched));
  EXPECT_EQ(untouched.cableTable, -5);
}

}  // namespace
}  // namespace vantora
