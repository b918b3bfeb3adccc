// A broadcast file without anyone watching (the headless mode) starts over
// at its end: a player connected before the first end keeps decoding
// pictures after every loop point.

#include <cstdio>

#include "CoreFixture.h"
#include "LoopWatch.h"
#include "config/Keys.h"
#include "platform/graph/ControlInterfaces.h"
#include "support/EncodedClips.h"
#include "support/FreePort.h"

namespace vantora::test {
namespace {

TEST_F(CoreTest, UnwatchedBroadcastGoesOnDecodingAfterEveryEndOfItsFile) {
  // Each container gets a clip, a port and a core of its own; SCOPED_TRACE names the extension in
  // a failure, as both passes share these lines.
  for (const char* extension : {".mp4", ".mkv"}) {
    SCOPED_TRACE(extension);
    const QString clip = MakeEncodedClip(dir_.path(), QLatin1String(extension), 6);
    ASSERT_FALSE(clip.isEmpty());
    const int port = FreePort();
    store_->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), port);
    // Type 1 goes with SourceKind::MediaFile below; both have to name a file source.
    store_->WriteInteger(keys::SourceKey(1) + keys::MediaSourceType, 1);
    store_->WriteString(keys::SourceKey(1) + keys::MediaSourceFile, clip);
    core_ = std::make_unique<SourceCore>(*store_, prompts_, 1, SourceKind::MediaFile);
    // Switched off before Init, so the core has no preview from its first graph on.
    core_->SetPreviewShown(false);
    core_->Init();
    ASSERT_FALSE(core_->StartBroadcast().has_value()) << log_.Lines().join('\n').toStdString();
    // The loop count is asked of the running source filter at each call, so the pictures a player
    // decodes can be told apart by pass.
    const LoopFigures figures =
        WatchLoops(QStringLiteral("http://127.0.0.1:%1/").arg(port), DecodedTimeline::Kind::Video, 6, [&] {
          return core_->FileSource()->Record().SourceFilter->Query<SourceLoop>()->Loops();
        });
    std::printf("%s headless: frames per pass %d %d %d, distinct %d %d %d\n", extension, figures.frames[0],
                figures.frames[1], figures.frames[2], figures.distinct[0], figures.distinct[1], figures.distinct[2]);
    ExpectEveryPassDecodes(figures, DecodedTimeline::Kind::Video);
    EXPECT_TRUE(core_->IsBroadcasting());
    // This pass's core goes before the next extension assigns a new one to core_.
    ResetCore();
  }
}

}  // namespace
}  // namespace vantora::test
