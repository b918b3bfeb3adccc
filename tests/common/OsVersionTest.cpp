/*
 * Runs a table of Windows version records through two functions, one giving a kind and the other a
 * display text, and compares both with the expected values. A query that failed is passed as an
 * empty optional. The last test calls the forms without a record, which ask the running system.
 */
#include <gtest/gtest.h>

#include "common/OsVersion.h"

namespace vantora {
namespace {

struct VersionRow {
  OsPlatform platform;
  unsigned major, minor, build;
  const char* servicePack;
  OsKind kind;
  const char* text;
};

// Builds the record from the first five columns; the last two are the expected results.
OsVersionRecord Record(const VersionRow& r) {
  return OsVersionRecord{r.platform, r.major, r.minor, r.build, QString::fromLatin1(r.servicePack)};
}

constexpr auto k9x = OsPlatform::Windows9x;
constexpr auto kNT = OsPlatform::WindowsNT;

const VersionRow kRows[] = {
    {k9x, 4, 0, 950, "", okWin95, "95"},
    {k9x, 4, 0, 1111, " B", okWin95, "95 OSR 2"},
    {k9x, 4, 10, 1998, " ", okWin98, "98"},
    {k9x, 4, 10, 2222, " A ", okWin98SE, "98 SE"},
    {k9x, 4, 90, 3000, "", okWinME, "ME"},
    {k9x, 4, 50, 0, "", okUnknown, "?"},
    {kNT, 3, 51, 1057, "Service Pack 5", okWinNT4, "NT 3 Service Pack 5 Build(1057)"},
    {kNT, 4, 0, 1381, "Service Pack 6", okWinNT4, "NT 4 Service Pack 6 Build(1381)"},
    {kNT, 5, 0, 2195, "Service Pack 4", okWin2000, "2000 Service Pack 4 Build(2195)"},
    {kNT, 5, 1, 2600, "Service Pack 3", okUnknown, "XP Service Pack 3 Build(2600)"},
    {kNT, 5, 2, 3790, "Service Pack 2", okUnknown, "2000 Service Pack 2 Build(3790)"},
    {kNT, 6, 0, 6002, "Service Pack 2", okVista, "Vista Service Pack 2 Build(6002)"},
    {kNT, 6, 1, 7601, "Service Pack 1", okWin7, "7 Service Pack 1 Build(7601)"},
    {kNT, 6, 2, 9200, "", okWin8, "8  Build(9200)"},
    {kNT, 6, 3, 9600, "", okWin81, "8.1  Build(9600)"},
    {kNT, 6, 4, 9841, "", okWin10, "10  Build(9841)"},
    {kNT, 10, 0, 19045, "", okWin10, "? Build(19045)"},
    {kNT, 6, 5, 1, "", okUnknown, "? Build(1)"},
    {OsPlatform::Win32s, 3, 1, 0, "", okUnknown, "?"},
    {OsPlatform::Other, 6, 1, 0, "", okUnknown, "?"},
};

TEST(OsVersion, ClassificationAndTextOfEveryRow) {
  for (const VersionRow& row : kRows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(GetOsKind(Record(row)), row.kind);
    EXPECT_EQ(GetWindowsVersionText(Record(row)), QString::fromLatin1(row.text));
  }
}

TEST(OsVersion, FailedQueryIsUnknown) {
  // An empty optional must give the unknown kind and a bare "?", with no build number to append.
  EXPECT_EQ(GetOsKind(std::nullopt), okUnknown);
  EXPECT_EQ(GetWindowsVersionText(std::nullopt), "?");
}

TEST(OsVersion, ThisPlatformIsNeverVista) {
  // Only these two facts hold on any machine that runs the test, so no exact text is compared.
  EXPECT_NE(GetOsKind(), okVista);
  EXPECT_FALSE(OperatingSystemText().trimmed().isEmpty());
}

}  // namespace
}  // namespace vantora
