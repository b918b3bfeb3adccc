#include "capture/CaptureSource.h"

#include "capture/CaptureHost.h"
#include "common/Log.h"
#include "platform/wm/ASFWriter.h"

namespace vantora {

TTVCard_Analog::TTVCard_Analog() = default;
TTVCard_Analog::~TTVCard_Analog() = default;

void CaptureSource::CreateGraphAnalog() {
  WriteLog(QStringLiteral("Err - Capture devices are not supported yet."));
  host_.SetCaptionSuffix(QStringLiteral(" - Not supported yet"));
}

void CaptureSource::ClearTVCardGraph() {
  WriteLog(QStringLiteral("Inf - Clear TVCardGraph..."));
  WriteLog(QStringLiteral("Inf - Done."));
}

}  // namespace vantora
