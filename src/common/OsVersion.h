#pragma once

#include <QString>

#include <optional>

namespace vantora {

enum class OsPlatform { Win32s = 0, Windows9x = 1, WindowsNT = 2, Other = 3 };

// The operating system's version record. The classification below is kept for
// Windows records; on this platform the query reports OsPlatform::Other.
struct OsVersionRecord {
  OsPlatform platform = OsPlatform::Other;
  unsigned major = 0;
  unsigned minor = 0;
  unsigned build = 0;
  QString servicePack;  // up to 128 characters
};

enum OsKind {
  okUnknown = 0,
  okWin95 = 1,
  okWin98 = 2,
  okWin98SE = 3,
  okWinNT4 = 4,
  okWinME = 5,
  okWin2000 = 6,
  okVista = 8,
  okWin7 = 9,
  okWin8 = 10,
  okWin81 = 11,
  okWin10 = 12,
};

// nullopt stands for a failed version query.
OsKind GetOsKind(const std::optional<OsVersionRecord>& record);
OsKind GetOsKind();

// Logs "Err - WinVer failed." and returns "?" when the query failed.
QString GetWindowsVersionText(const std::optional<OsVersionRecord>& record);

// The running system's record: platform Other, kernel major and minor.
std::optional<OsVersionRecord> QueryOsVersion();

// Distribution pretty name and kernel release, for the system report.
QString OperatingSystemText();

}  // namespace vantora
