#pragma once

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "MediaFixtures.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "source/TVantora_video.h"
#include "support/ScriptedPrompts.h"

namespace vantora::test {

// A media-file frame for source 1 on a settings file of its own, headless.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the frame for `file` and lets it start playing.
  TVantora_video& CreateFrame(const QString& file, int sourceNumber = 1);
  // Creates the frame of source 1 on the virtual test camera, set up as the
  // wizard stores a webcam, and lets it start its preview.
  TVantora_video& CreateCaptureFrame();
  QString Key(keys::Key value) const { return keys::SourceKey(1) + value; }

  LogCapture log_;
  QTemporaryDir dir_;
  std::unique_ptr<RegistryConfigStore> store_;
  ScriptedPrompts prompts_;
  // The frames' cores outlive the frames.
  std::vector<std::unique_ptr<SourceCore>> cores_;
  std::unique_ptr<QWidget> parent_;
  TVantora_video* frame_ = nullptr;
  QList<int> reconfigureRequests_;
  // The frame's file chooser; unset: none.
  std::function<std::optional<QString>(QWidget*)> chooseMediaFile_;
  // The broadcast settings dialog; unset: none.
  std::function<bool(QWidget*, ConfigStore&, int)> runBroadcastSettings_;
  // The frame's capture device settings dialog; unset: none.
  decltype(FrameServices::runCaptureSettings) runCaptureSettings_;

 private:
  TVantora_video& Start(SourceKind kind, int sourceNumber);
};

}  // namespace vantora::test
