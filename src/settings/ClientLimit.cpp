/*
 * Clamps a stored client limit into the permitted range and logs only when that changed it: 80
 * becomes 50, -3 becomes 0, and 50 passes silently.
 */
#include "settings/ClientLimit.h"

#include <QString>

#include <algorithm>

#include "common/Log.h"

namespace vantora {

int ClientLimitOf(int stored, int sourceNumber) {
  const int limit = std::clamp(stored, 0, kMaxClientLimit);
  if (limit != stored)
    WriteLog(QStringLiteral("Err - Media Source %1: the stored client limit %2 is outside 0..%3; %4 is used.")
                 .arg(sourceNumber)
                 .arg(stored)
                 .arg(kMaxClientLimit)
                 .arg(limit));
  return limit;
}

}  // namespace vantora
