#pragma once

#include <functional>
#include <stdexcept>

#include "session/SessionSource.h"

namespace vantora::test {

// A stand-in for a session's source that records what is asked of it.
class RecordingSource final : public SessionSource {
 public:
  explicit RecordingSource(SourceKind kind) : kind_(kind) {}
  ~RecordingSource() override {
    if (beforeDestruction) beforeDestruction(*this);
  }

  std::function<void(const RecordingSource&)> beforeDestruction;
  int inits = 0, halts = 0, tvClears = 0, fileClears = 0;
  bool broadcasting = false;
  int connections = 0;
  bool countFails = false;
  bool haltFails = false;

  SourceKind Kind() const override { return kind_; }
  void Init() override { ++inits; }
  void HaltBroadcast() override {
    ++halts;
    if (haltFails) throw std::runtime_error("graph is being rebuilt");
  }
  void ClearGraph() override { ++(kind_ == SourceKind::MediaFile ? fileClears : tvClears); }
  bool Broadcasting() const override { return broadcasting; }
  int ConnectionCount() override {
    if (countFails) throw std::runtime_error("graph is being rebuilt");
    return connections;
  }
  std::vector<wm::StreamClientInfo> Clients() const override { return {}; }
  QString RelayStateText() const override { return {}; }
  SourceCore* Core() override { return nullptr; }

 private:
  const SourceKind kind_;
};

}  // namespace vantora::test
