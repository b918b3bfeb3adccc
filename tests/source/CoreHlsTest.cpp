// HLS players of a file broadcast without a window: the playlist's media
// sequence only grows, across the file's loop points and a pause, and every
// segment keeps within the target duration.

#include <cstdio>

#include "CoreFixture.h"
#include "support/HlsFetch.h"
#include "config/Keys.h"
#include "platform/graph/ControlInterfaces.h"
#include "support/EncodedClips.h"
#include "support/FreePort.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

using namespace std::chrono_literals;

class CoreHls : public CoreTest {
 protected:
  // Reads the playlist until `done` holds; every playlist read must follow
  // on from the one before.
  bool Follow(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return WaitFor([&] {
      const Playlist p = ParsePlaylist(HttpGet(port_, "/hls/live.m3u8").body);
      if (!p.valid) return false;
      EXPECT_GE(p.sequence, last_.sequence) << "the media sequence went back";
      for (double d : p.durations) {
        EXPECT_LE(d, p.targetDuration + 0.5);
        longest_ = std::max(longest_, d);
      }
      last_ = p;
      return done();
    }, timeout);
  }
  int Loops() { return core_->FileSource()->Record().SourceFilter->Query<SourceLoop>()->Loops(); }

  int port_ = 0;
  Playlist last_;
  double longest_ = 0;
};

TEST_F(CoreHls, SequenceGrowsAcrossLoopPointsAndAPause) {
  const QString clip = MakeEncodedClip(dir_.path(), QStringLiteral(".mp4"), 3);
  ASSERT_FALSE(clip.isEmpty());
  port_ = FreePort();
  store_->WriteInteger(keys::BroadcastKey(1, keys::BrodcastPort), port_);
  store_->WriteInteger(keys::SourceKey(1) + keys::MediaSourceType, 1);
  store_->WriteString(keys::SourceKey(1) + keys::MediaSourceFile, clip);
  core_ = std::make_unique<SourceCore>(*store_, prompts_, 1, SourceKind::MediaFile);
  core_->SetPreviewShown(false);
  core_->Init();
  ASSERT_FALSE(core_->StartBroadcast().has_value()) << log_.Lines().join('\n').toStdString();

  ASSERT_TRUE(Follow([&] { return last_.sequence >= 0; }, 20s));
  const qint64 first = last_.sequence;
  ASSERT_TRUE(Follow([&] { return Loops() >= 2; }, 30s)) << "loops: " << Loops();
  ASSERT_TRUE(Follow([&] { return last_.sequence > first + 3; }, 15s));
  const qint64 beforePause = last_.sequence;

  core_->PauseBroadcast();
  const auto pausedUntil = std::chrono::steady_clock::now() + 3s;
  Follow([&] { return std::chrono::steady_clock::now() > pausedUntil; }, 10s);
  ASSERT_FALSE(core_->StartBroadcast().has_value()) << log_.Lines().join('\n').toStdString();
  EXPECT_TRUE(Follow([&] { return last_.sequence > beforePause + 4; }, 20s)) << last_.sequence - beforePause;
  std::printf("sequence %lld -> %lld over %d loops and a pause, longest segment %.3f s\n",
              static_cast<long long>(first), static_cast<long long>(last_.sequence), Loops(), longest_);

  // Players decode what follows without an error.
  const ToolRun decoded = RunServing(
      "ffmpeg", {"-v", "error", "-i", QStringLiteral("http://127.0.0.1:%1/hls/live.m3u8").arg(port_), "-t", "5", "-f",
                 "null", "-"});
  EXPECT_TRUE(decoded.finished);
  EXPECT_EQ(decoded.err, "");
  EXPECT_TRUE(core_->IsBroadcasting());
}

}  // namespace
}  // namespace vantora::test
