#pragma once

#include <QString>
#include <QStringList>

#include "platform/wm/WMProfile.h"

namespace vantora {

// The codec and format lists of the settings dialog and the lookups that
// turn stored names back into list positions (0 when nothing matches).
void LoadWMCodecs(WMStreamType type, QStringList& list);
int GetWMCodecsIndex(WMStreamType type, const QString& name);
void LoadWMCodecsFormat(WMStreamType type, QStringList& list, int codecIndex);
int GetWMCodecsFormatIndex(WMStreamType type, int codecIndex, const QString& description);

// The bit rate at the start of a format description ("96 kbps, ..." gives
// 96); 96 when the text has no "kbps". `ok` is false when the number is not
// a whole number.
int ParseKbps(const QString& text, bool* ok = nullptr);

}  // namespace vantora
