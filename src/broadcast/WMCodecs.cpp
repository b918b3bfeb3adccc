/*
 * Lists the installed codecs and their formats by name, finds the index of a stored name again and
 * reads the bit rate out of a format text. Each list or lookup function opens its own WMCodecInfo,
 * asks for the count and walks the indexes from 0, so nothing is cached between calls. A format
 * index has meaning only together with the codec index it was read for, so the codec has to be
 * looked up first.
 */
#include "broadcast/WMCodecs.h"

#include "common/Log.h"
#include "platform/wm/CodecInfo.h"

namespace vantora {
namespace {

// Makes the name comparisons ignore case and outer blanks; the number of inner blanks still
// counts.
QString Normal(const QString& s) { return s.trimmed().toUpper(); }

}  // namespace

void LoadWMCodecs(WMStreamType type, QStringList& list) {
  // Emptied before anything can fail, so after an early return the caller holds an empty list and
  // not the old one.
  list.clear();
  WMCodecInfo info;
  int count = 0;
  if (Failed(WMCreateProfileManager(info))) {
    WriteLog(QStringLiteral("Err - LoadWMCodecs failed."));
    return;
  }
  if (Failed(info.GetCodecInfoCount(type, count)) || count == 0) {
    WriteLog(QStringLiteral("Inf - No WMCodecs Installed."));
    return;
  }
  for (int i = 0; i < count; ++i) {
    QString name;
    const MediaResult r = info.GetCodecName(type, i, name);
    if (Failed(r)) {
      WriteLog(QStringLiteral("Err - Failed WMCodecs Load: ") + ErrorText(r));
      // One unreadable name is skipped and the rest are still listed.
      continue;
    }
    list.append(name);
  }
}

int GetWMCodecsIndex(WMStreamType type, const QString& name) {
  WMCodecInfo info;
  int count = 0;
  if (Failed(WMCreateProfileManager(info))) {
    WriteLog(QStringLiteral("Err - GetWMCodecsIndex failed."));
    return 0;
  }
  if (Failed(info.GetCodecInfoCount(type, count)) || count == 0) {
    WriteLog(QStringLiteral("Inf - No WMCodecs Installed."));
    return 0;
  }
  const QString wanted = Normal(name);
  for (int i = 0; i < count; ++i) {
    QString candidate;
    const MediaResult r = info.GetCodecName(type, i, candidate);
    if (Failed(r)) {
      WriteLog(QStringLiteral("Err - Failed GetWMCodecs: ") + ErrorText(r));
      continue;
    }
    if (Normal(candidate) == wanted) {
      WriteLog(QStringLiteral("Inf - Codec found : ") + name + QStringLiteral(" id: ") + QString::number(i));
      // The result is the codec info's own number, so entries whose name could not be read are
      // counted too. 0 is also the first codec's index; the log line above tells a match from the
      // fallback.
      return i;
    }
  }
  return 0;
}

void LoadWMCodecsFormat(WMStreamType type, QStringList& list, int codecIndex) {
  list.clear();
  WMCodecInfo info;
  int count = 0;
  if (Failed(WMCreateProfileManager(info))) {
    WriteLog(QStringLiteral("Err - LoadWMCodecsFormat failed."));
    return;
  }
  if (Failed(info.GetCodecFormatCount(type, codecIndex, count)) || count == 0) {
    WriteLog(QStringLiteral("Inf - Codec has no Format."));
    return;
  }
  for (int i = 0; i < count; ++i) {
    QString description;
    const MediaResult r = info.GetCodecFormatDesc(type, codecIndex, i, description);
    if (Failed(r)) {
      WriteLog(QStringLiteral("Err - Failed WMCodecFormats Load: ") + ErrorText(r));
      continue;
    }
    list.append(description);
  }
}

int GetWMCodecsFormatIndex(WMStreamType type, int codecIndex, const QString& description) {
  WMCodecInfo info;
  int count = 0;
  if (Failed(WMCreateProfileManager(info))) {
    WriteLog(QStringLiteral("Err - GetWMCodecsFormatIndex failed."));
    return 0;
  }
  if (Failed(info.GetCodecFormatCount(type, codecIndex, count)) || count == 0) {
    WriteLog(QStringLiteral("Inf - Codec has no Format."));
    return 0;
  }
  const QString wanted = Normal(description);
  for (int i = 0; i < count; ++i) {
    QString candidate;
    const MediaResult r = info.GetCodecFormatDesc(type, codecIndex, i, candidate);
    if (Failed(r)) {
      WriteLog(QStringLiteral("Err - Failed GetWMCodecFormats Load: ") + ErrorText(r));
      continue;
    }
    if (Normal(candidate) == wanted) {
      WriteLog(QStringLiteral("Inf - Format found : ") + description + QStringLiteral(" id: ") + QString::number(i));
      return i;
    }
  }
  return 0;
}

int ParseKbps(const QString& text, bool* ok) {
  if (ok) *ok = true;
  const qsizetype at = text.toUpper().indexOf(QLatin1String("KBPS"));
  // A text without the unit counts as parsed: `ok` stays true.
  if (at < 0) return 96;
  // One character, normally a blank, stands between the number and "kbps".
  const QString number = text.left(std::max<qsizetype>(0, at - 1)).trimmed();
  bool converted = false;
  const int value = number.toInt(&converted);
  if (ok) *ok = converted;
  // In "128 kbps, stereo" the unit is at 4, so left(3) gives "128". "12.5 kbps" fails in toInt and
  // gives 0 with `ok` false.
  return converted ? value : 0;
}

}  // namespace vantora
