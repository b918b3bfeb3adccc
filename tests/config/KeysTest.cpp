/*
 * Checks that the key helpers build the expected registry paths, and that two ways of naming a
 * broadcast setting reach the same stored folder.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "config/Keys.h"
#include "config/RegistryConfigStore.h"

namespace vantora {
namespace {

TEST(Keys, SourcePathsAreFormedFromTheSourceKey) {
  EXPECT_EQ(keys::SourceKey(1), "Session\\MediaSource1");
  EXPECT_EQ(keys::SourceKey(2) + keys::DeviceName, "Session\\MediaSource2\\Settings\\DeviceName");
  EXPECT_EQ(keys::BroadcastKey(1, keys::Preset), "Session\\MediaSource1\\BroadcastSettings\\Preset");
  EXPECT_EQ(keys::BroadcastKey(1, keys::BrodcastPort), keys::SourceKey(1) + keys::BroadcastPort);
  EXPECT_EQ(keys::Device0Key(keys::PlaybackSoundMixer), "Device0\\Settings\\PlaybackSound\\Mixer");
}

TEST(Keys, FilenameModeSharesTheBroadcastSettingsFolder) {
  QTemporaryDir dir;
  RegistryConfigStore store(dir.filePath(QStringLiteral("r.sqlite")));
  store.WriteInteger(keys::BroadcastKey(1, keys::Preset), 4);
  store.WriteInteger(keys::SourceKey(1) + keys::FilenameMode, 1);
  // The two writes use differently built paths, so a size of 2 shows that both ended in one
  // folder. If the spellings led to separate folders, only one value would be listed.
  EXPECT_EQ(store.ListValues(keys::SourceKey(1) + keys::BroadcastSettings).size(), 2);
  EXPECT_EQ(store.ReadInteger(keys::SourceKey(1) + keys::BroadcastPreset, 9), 4);
}

}  // namespace
}  // namespace vantora
