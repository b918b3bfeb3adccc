// A media file deleted while it broadcasts: the broadcast ends at the file's
// end, the operator is told why, and the source shows the file is missing
// instead of playing black.

#include <QFile>

#include "CoreFixture.h"
#include "config/Keys.h"
#include "support/EncodedClips.h"
#include "support/FreePort.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

TEST_F(CoreTest, FileDeletedWhileBroadcastingEndsWithAMessageAndTheMissingFileCaption) {
  const QString clip = MakeEncodedClip(dir_.path(), QStringLiteral(".mkv"), 2);
  ASSERT_FALSE(clip.isEmpty());
  store_->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), FreePort());
  SourceCore& core = CreateCore(clip);
  ASSERT_FALSE(core.StartBroadcast().has_value()) << log_.Lines().join('\n').toStdString();
  ASSERT_TRUE(QFile::remove(clip));
  ASSERT_TRUE(WaitFor([&] { return !core.IsBroadcasting(); }, std::chrono::seconds(30)));
  ASSERT_EQ(prompts_.errors.size(), 1);
  EXPECT_TRUE(prompts_.errors[0].contains(QLatin1String("is missing"))) << prompts_.errors[0].toStdString();
  EXPECT_TRUE(prompts_.messages.isEmpty());
  EXPECT_TRUE(log_.Contains(QStringLiteral("Err - The broadcast ended: the media file is missing: ") + clip));
  EXPECT_EQ(core.Caption(), QStringLiteral("Media Source 1 - File missing"));
  EXPECT_FALSE(core.CurrentGraph()) << "nothing plays black";
}

}  // namespace
}  // namespace vantora::test
