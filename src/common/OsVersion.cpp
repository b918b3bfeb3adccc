/*
 * Maps a version record to an OsKind or to a display text, choosing the Windows 9x or the NT rules
 * by the record's platform. The two mappings are separate, so a new Windows version has to be
 * added to both. QueryOsVersion reports platform Other, so the running system's own record
 * classifies as okUnknown, and OperatingSystemText describes that system instead.
 */
#include "common/OsVersion.h"

#include <QSysInfo>
#include <QVersionNumber>

#include "common/Log.h"

namespace vantora {
namespace {

// Gives a null QChar for a text shorter than two characters, so a comparison with a letter simply
// fails.
QChar SecondCharacter(const QString& text) { return text.size() > 1 ? text.at(1) : QChar(); }

OsKind Classify9x(const OsVersionRecord& r) {
  if (r.major != 4) return okUnknown;
  switch (r.minor) {
    case 0: return okWin95;
    // The letter is expected after one leading character: " A" gives okWin98SE, "A" alone okWin98.
    // Text9x trims first and accepts both.
    case 10: return SecondCharacter(r.servicePack) == QLatin1Char('A') ? okWin98SE : okWin98;
    case 90: return okWinME;
    default: return okUnknown;
  }
}

OsKind ClassifyNT(const OsVersionRecord& r) {
  // Takes in major version 3 as well, which TextNT names separately.
  if (r.major <= 4) return okWinNT4;
  // Matches 5.0 alone; 5.1 falls through to okUnknown, as OsKind has no value for it.
  if (r.major == 5 && r.minor == 0) return okWin2000;
  if (r.major == 6) {
    switch (r.minor) {
      case 0: return okVista;
      case 1: return okWin7;
      case 2: return okWin8;
      case 3: return okWin81;
      case 4: return okWin10;
      default: return okUnknown;
    }
  }
  if (r.major == 10 && r.minor == 0) return okWin10;
  return okUnknown;
}

QString Text9x(const OsVersionRecord& r) {
  const QString sp = r.servicePack.trimmed();
  if (r.major != 4) return QStringLiteral("?");
  switch (r.minor) {
    case 0: return sp == QLatin1String("B") ? QStringLiteral("95 OSR 2") : QStringLiteral("95");
    case 10: return sp == QLatin1String("A") ? QStringLiteral("98 SE") : QStringLiteral("98");
    case 90: return QStringLiteral("ME");
    default: return QStringLiteral("?");
  }
}

QString TextNT(const OsVersionRecord& r) {
  QString text = QStringLiteral("?");
  const QString& sp = r.servicePack;
  // Each matching rule replaces the text before it, in this order.
  if (r.major == 3) text = QStringLiteral("NT 3 ") + sp;
  if (r.major == 4) text = QStringLiteral("NT 4 ") + sp;
  if (r.major == 5) text = QStringLiteral("2000 ") + sp;
  // Must come after the general rule for major 5, which would otherwise overwrite XP with 2000.
  if (r.major == 5 && r.minor == 1) text = QStringLiteral("XP ") + sp;
  if (r.major == 6) {
    static const char* const kNames[] = {"Vista ", "7 ", "8 ", "8.1 ", "10 "};
    // The bound keeps the index inside the five names; 6.5 keeps the "?" and gets just the build
    // number added.
    if (r.minor <= 4) text = QLatin1String(kNames[r.minor]) + sp;
  }
  return text + QStringLiteral(" Build(%1)").arg(r.build);
}

}  // namespace

OsKind GetOsKind(const std::optional<OsVersionRecord>& record) {
  if (!record) return okUnknown;
  switch (record->platform) {
    case OsPlatform::Windows9x: return Classify9x(*record);
    case OsPlatform::WindowsNT: return ClassifyNT(*record);
    default: return okUnknown;
  }
}

OsKind GetOsKind() { return GetOsKind(QueryOsVersion()); }

QString GetWindowsVersionText(const std::optional<OsVersionRecord>& record) {
  if (!record) {
    WriteLog(QStringLiteral("Err - WinVer failed."));
    return QStringLiteral("?");
  }
  switch (record->platform) {
    case OsPlatform::Windows9x: return Text9x(*record);
    case OsPlatform::WindowsNT: return TextNT(*record);
    default: return QStringLiteral("?");
  }
}

std::optional<OsVersionRecord> QueryOsVersion() {
  const QVersionNumber kernel = QVersionNumber::fromString(QSysInfo::kernelVersion());
  // A kernel text without a leading number gives a null version, which is reported as a failed
  // query.
  if (kernel.isNull()) return std::nullopt;
  OsVersionRecord record;
  record.platform = OsPlatform::Other;
  record.major = static_cast<unsigned>(kernel.majorVersion());
  record.minor = static_cast<unsigned>(kernel.minorVersion());
  record.build = static_cast<unsigned>(kernel.microVersion());
  return record;
}

QString OperatingSystemText() {
  return QSysInfo::prettyProductName() + QLatin1Char(' ') + QSysInfo::kernelVersion();
}

}  // namespace vantora
