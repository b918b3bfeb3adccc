#pragma once

#include <memory>

#include "broadcast/BroadcastSettings.h"
#include "platform/graph/Filter.h"
#include "platform/graph/Graph.h"

namespace vantora {

class CaptureHost;
class TASFWriter;

struct TTVCard_Analog {
  TTVCard_Analog();
  ~TTVCard_Analog();
  std::unique_ptr<vantora::Graph> Graph;
  broadcast_settings BroadcastSettings;
  FilterPtr VideoTee;
  FilterPtr AudioTee;
  std::unique_ptr<TASFWriter> AsfWriter;
  FilterPtr AsfWriterFilter;
  bool BroadcastPrepared = false;
};

// Capture graphs are not built yet: the source says so.
class CaptureSource {
 public:
  explicit CaptureSource(CaptureHost& host) : host_(host) {}
  TTVCard_Analog& Record() { return record_; }
  void CreateGraphAnalog();
  void RestartTVPreview() {}
  void ClearTVCardGraph();
  void TVInsertInfTeeforBroadcast() {}

 private:
  CaptureHost& host_;
  TTVCard_Analog record_;
};

}  // namespace vantora
