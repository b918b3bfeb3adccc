// The country-name list against the standard table: the position of "USA",
// the codes that occur more than once and the first-match rule they follow,
// and the tuning information of names that share a code.

#include <gtest/gtest.h>

#include <QMap>

#include <algorithm>
#include <set>
#include <string>

#include "common/Countries.h"

namespace vantora {
namespace {

TEST(CountryNames, UsaIsRow225AndSharedCodesHaveTheirNames) {
  const TCountryList names = CountryList();
  // This must stop the test on failure, because the fixed indexes below reach up to 239.
  ASSERT_EQ(names.size(), 240u);
  // Rows count from one and indexes from zero, so row 225 is index 224.
  EXPECT_STREQ(names[224].name, "USA");
  EXPECT_EQ(names[224].code, 1);
  const char* const firstTen[] = {"Afghanistan", "Albania", "Algeria", "Andorra", "Angola",
                                  "Anguilla",    "Antigua", "Argentina", "Armenia", "Aruba"};
  for (std::size_t i = 0; i < 10; ++i) EXPECT_STREQ(names[i].name, firstTen[i]);
  const char* const lastFive[] = {"Vietnam", "Wallis and Futuna Islands", "Yemen", "Zambia", "Zimbabwe"};
  // The last five rows are indexes 235 to 239.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_STREQ(names[235 + i].name, lastFive[i]);

  // A set counts a repeated name once, so the size below is the number of different names with
  // code 7.
  std::set<std::string> sevens;
  for (const CountryName& n : names) {
    if (n.code == 7) sevens.insert(n.name);
  }
  EXPECT_EQ(sevens.size(), 6u);
  EXPECT_TRUE(sevens.count("Russia"));
}

TEST(CountryNames, DuplicateCodesAreExactlyTheKnownOnesAndLookupsTakeTheFirstRow) {
  QMap<int, int> rowsPerCode;
  // A missing key starts at 0 in the map, so each row adds one to its code's count and a code with
  // a single row ends at 1.
  for (const CountryStandard& row : CountryStandards()) ++rowsPerCode[row.code];
  std::set<int> duplicated;
  for (auto it = rowsPerCode.begin(); it != rowsPerCode.end(); ++it) {
    if (it.value() > 1) duplicated.insert(it.key());
  }
  EXPECT_EQ(duplicated, (std::set<int>{7, 39, 41, 53, 61, 269, 590, 670, 672}));

  // Cocos-Keeling Islands have a second row for 61 that no lookup reaches.
  CountryTuningInfo cocos;
  // The numbers expected below are those of the first row for 61. If a lookup took the last match
  // instead, they would come from the other row.
  ASSERT_TRUE(GetCountryTuningInfo(QStringLiteral("Cocos-Keeling Islands"), cocos));
  EXPECT_EQ(cocos.broadcastTable, 16);
  EXPECT_EQ(cocos.airHighest, 53);
  EXPECT_EQ(cocos.standard, VideoStandardValue(3));
  for (int code : duplicated) {
    // One local table supplies both begin and end, so the two iterators belong to the same object.
    const auto table = CountryStandards();
    const auto first = std::find_if(table.begin(), table.end(), [&](const auto& r) { return r.code == code; });
    // The index is turned back into a standard value before comparing, because the row holds the
    // value and not the index.
    EXPECT_EQ(VideoStandardValue(CountryToStandardIndex(code)), first->standard) << code;
  }
}

TEST(CountryNames, TuningInfoOfTheNorthAmericanZone) {
  // Two names on one code must give identical tables and ranges: cable channels 1 to 158 from
  // table 1, and air channels 2 to 69 from table 2.
  for (const char* name : {"USA", "Puerto Rico"}) {
    CountryTuningInfo info;
    // On failure the fields below would say nothing about the lookup, so the test stops here.
    ASSERT_TRUE(GetCountryTuningInfo(QString::fromLatin1(name), info)) << name;
    EXPECT_EQ(info.cableTable, 1);
    EXPECT_EQ(info.broadcastTable, 2);
    EXPECT_EQ(info.cableLowest, 1);
    EXPECT_EQ(info.cableHighest, 158);
    EXPECT_EQ(info.airLowest, 2);
    EXPECT_EQ(info.airHighest, 69);
    EXPECT_EQ(info.standard, VideoStandardValue(0));
  }
}

}  // namespace
}  // namespace vantora
