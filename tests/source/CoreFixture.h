#pragma once

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "MediaFixtures.h"
#include "config/Keys.h"
#include "config/RegistryConfigStore.h"
#include "source/SourceCore.h"
#include "support/ScriptedPrompts.h"

namespace vantora::test {

// A media-file source's core for source 1 on a settings file of its own:
// no widget anywhere.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the core for `file` and lets it start playing.
  SourceCore& CreateCore(const QString& file, int sourceNumber = 1);
  void ResetCore();

  LogCapture log_;
  QTemporaryDir dir_;
  std::unique_ptr<RegistryConfigStore> store_;
  ScriptedPrompts prompts_;
  std::unique_ptr<SourceCore> core_;
};

}  // namespace vantora::test
