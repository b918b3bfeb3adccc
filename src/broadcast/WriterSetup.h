#pragma once

#include <QDateTime>
#include <QString>

#include "broadcast/BroadcastSettings.h"

namespace vantora {

class TASFWriter;

// The writer's part of a broadcast start: network output, saved file and the
// placeholder profile of the stream type (another type keeps the profile).
void SetUpASFWriter(TASFWriter& writer, const broadcast_settings& settings, const QString& fileName);

// The saved file's path without extension; `folder` ends in a separator.
// Mode 0: folder + source + "_YYYYMMDD_HHMMSS"; mode 1: the day folder
// "YYYY-MM-DD" + "/timeshift_HH_MM_SS"; other modes: the folder itself.
// Creates the folder the name lives in.
QString MakeBroadcastFileName(const QString& folder, int mode, const QString& sourceName, const QDateTime& now);

// Adds one string attribute to the stream header; failures are logged.
void AddHeader(TASFWriter* writer, const QString& name, const QString& value);

// After the inputs are joined: the four header attributes, then the file
// output goes when nothing is to be saved.
void AddHeadersAndDropFile(TASFWriter& writer, const broadcast_settings& settings);

// Clients receiving the writer's stream; 0 with a log line when it has no
// network output.
int GetConnectionCount(TASFWriter* writer);

}  // namespace vantora
