// A broadcast file starts over at its end with the preview on: a player
// connected before the first end keeps decoding pictures and sound after
// every loop point, whatever the file's container and codecs.

#include <QToolButton>

#include <cstdio>

#include "FrameFixture.h"
#include "LoopWatch.h"
#include "config/Keys.h"
#include "platform/graph/ControlInterfaces.h"
#include "source/VideoWindow.h"
#include "support/EncodedClips.h"
#include "support/FreePort.h"

namespace vantora::test {
namespace {

// One file kind to loop and the stream the player decodes from it. The length has to be well over
// one second, because WatchLoops leaves out half a second at both ends of each pass: 2 seconds
// leave a window of one.
struct LoopCase {
  const char* extension;
  int seconds;
  DecodedTimeline::Kind kind;
};

// An extension that none of the three makers knows ends in MakeEncodedClip, which returns an empty
// path for it, so the caller's assertion stops the test before a frame is made.
QString MakeClip(const QString& folder, const LoopCase& c) {
  const QString extension = QLatin1String(c.extension);
  if (extension == QLatin1String(".avi")) return MakeVideoFile(folder, c.seconds);
  if (extension == QLatin1String(".wav")) return MakeAudioFile(folder, c.seconds);
  return MakeEncodedClip(folder, extension, c.seconds);
}

TEST_F(FrameTest, BroadcastWithPreviewGoesOnDecodingAfterEveryEndOfItsFile) {
  const LoopCase cases[] = {{".mp4", 6, DecodedTimeline::Kind::Video}, {".mkv", 6, DecodedTimeline::Kind::Video},
                            {".avi", 2, DecodedTimeline::Kind::Video}, {".wmv", 2, DecodedTimeline::Kind::Video},
                            {".wav", 2, DecodedTimeline::Kind::Audio}, {".mp3", 2, DecodedTimeline::Kind::Audio}};
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.extension);
    const QString clip = MakeClip(dir_.path(), c);
    ASSERT_FALSE(clip.isEmpty());
    const int port = FreePort();
    // The port is stored before the frame exists and before the start button is clicked, so the
    // broadcast and the player's address below use the same number.
    store_->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), port);
    TVantora_video& frame = CreateFrame(clip);
    frame.StartButton()->click();
    // The player connects only once the broadcast is on; without this stop a failed start would
    // show up merely as missing frames, after a long wait.
    ASSERT_EQ(frame.State(), bsOn) << log_.Lines().join('\n').toStdString();
    EXPECT_EQ(frame.Video().Attached(), c.kind == DecodedTimeline::Kind::Video) << "the preview stays on";
    // The lambda reads the loop count from the live source filter, and WatchLoops calls it after
    // the third pass, so the graph must stay up until the figures are back.
    const LoopFigures figures =
        WatchLoops(QStringLiteral("http://127.0.0.1:%1/").arg(port), c.kind, c.seconds, [&] {
          return frame.Core()->FileSource()->Record().SourceFilter->Query<SourceLoop>()->Loops();
        });
    std::printf("%s with preview: frames per pass %d %d %d, distinct %d %d %d\n", c.extension, figures.frames[0],
                figures.frames[1], figures.frames[2], figures.distinct[0], figures.distinct[1], figures.distinct[2]);
    ExpectEveryPassDecodes(figures, c.kind);
    EXPECT_TRUE(frame.IsBroadcasting());
    frame.Core()->ClearMediaFileGraph();
    delete frame_;
    // An assertion that ends the next case early would otherwise leave a pointer to the deleted
    // frame behind.
    frame_ = nullptr;
  }
}

}  // namespace
}  // namespace vantora::test
