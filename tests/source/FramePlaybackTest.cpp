/*
 * Plays generated clips in a source frame and checks what a user would notice: caption, pictures,
 * seek bar, volume, full screen and the tools' states. Most tests fill the fixture's store or
 * chooser first, then create the frame, which starts playing, and drive it through its click
 * handlers or its core. Pictures arrive over time, so they are awaited with WaitFor, while
 * captions, stored values and graph states are checked right after the call that changes them. The
 * last three tests leave the frame out and look at the painting of pictures alone, down to single
 * pixels.
 */
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QSlider>
#include <QToolButton>

#include <set>

#include "FrameFixture.h"
#include "config/Keys.h"
#include "platform/MediaPlatform.h"
#include "platform/graph/Graph.h"
#include "platform/graph/VideoRenderer.h"
#include "source/GlyphButton.h"
#include "source/VideoWindow.h"
#include "support/WaitFor.h"

namespace vantora::test {
namespace {

// Asks the core anew on each call, because the graph does not live as long as the frame: after
// ClearMediaFileGraph the result is null.
Graph* GraphOf(TVantora_video& frame) { return frame.Core()->CurrentGraph(); }

TEST_F(FrameTest, PlaysAVideoFileIntoItsWindow) {
  TVantora_video& frame = CreateFrame(MakeVideoFile(dir_.path()));
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Playing");
  // Five pictures rather than one show that playback moves on and does not stop at a first still.
  ASSERT_TRUE(WaitFor([&] { return frame.Video().PicturesShown() >= 5; })) << log_.Lines().join('\n').toStdString();
  EXPECT_TRUE(log_.Contains(QStringLiteral("Inf - MediaFile rendered OK.")));
  EXPECT_TRUE(frame.SeekBar()->isVisibleTo(parent_.get()));
  EXPECT_FALSE(frame.IsBroadcasting());
  EXPECT_EQ(frame.State(), bsNone);

  // The tool tip is empty until a position has been reported, so its text can be compared only
  // after this wait.
  ASSERT_TRUE(WaitFor([&] { return !frame.SeekBar()->toolTip().isEmpty(); }, std::chrono::seconds(5)));
  // Only the end of the text is compared: the elapsed part depends on timing, the clip's length
  // does not.
  EXPECT_TRUE(frame.SeekBar()->toolTip().endsWith(QStringLiteral(" / 00:00:02"))) << frame.SeekBar()->toolTip().toStdString();

  // Stopping and playing take effect within the call, so neither check below waits.
  frame.Core()->StopPlayback();
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Stopped");
  EXPECT_EQ(GraphOf(frame)->State(), GraphState::Stopped);
  frame.Core()->Play();
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Playing");
}

// More than 70 pictures from a clip of 50 mean that at least 21 were shown after its end, which
// only a second pass can supply.
TEST_F(FrameTest, PlaybackStartsOverAtTheEndOfTheFile) {
  TVantora_video& frame = CreateFrame(MakeVideoFile(dir_.path()));
  // The clip has 50 pictures.
  EXPECT_TRUE(WaitFor([&] { return frame.Video().PicturesShown() > 70; }, std::chrono::seconds(15)));
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Playing");
}

// The kinds the file chooser offers, made at test time.
TEST_F(FrameTest, PlaysTheFileKindsTheChooserOffers) {
  // The tool's output path takes the place of %1, and the flag tells whether the frame should
  // attach its video window for that kind.
  const struct {
    const char* name;
    const char* program;
    const char* arguments;
    bool video;
  } kinds[] = {
      {"clip.mpg", "ffmpeg", "-v error -y -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine -t 1 "
                             "-c:v mpeg2video -c:a mp2 %1", true},
      {"clip.wmv", "gst-launch-1.0", "-q videotestsrc num-buffers=25 ! video/x-raw,width=320,height=240,framerate=25/1 "
                                     "! videoconvert ! avenc_wmv2 ! asfmux ! filesink location=%1", true},
      {"tone.mp3", "gst-launch-1.0", "-q audiotestsrc num-buffers=40 ! audio/x-raw,rate=44100,channels=2 ! "
                                     "lamemp3enc ! filesink location=%1", false},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const QString path = dir_.filePath(QString::fromLatin1(kind.name));
    QProcess make;
    // No shell takes part: the text is cut at every space, so each "!" reaches gst-launch as an
    // argument of its own. Two spaces in a row would produce an empty argument, so the strings
    // above keep to single ones.
    make.start(QString::fromLatin1(kind.program), QString::fromLatin1(kind.arguments).arg(path).split(QLatin1Char(' ')));
    // A tool that is not installed fails here as well, since waitForFinished returns false for it;
    // the exit code counts only after a real end.
    ASSERT_TRUE(make.waitForFinished(60000) && make.exitCode() == 0) << make.readAllStandardError().constData();
    TVantora_video& frame = CreateFrame(path);
    EXPECT_EQ(frame.Caption(), "Media Source 1 - Playing");
    EXPECT_EQ(frame.Video().Attached(), kind.video);
    if (kind.video) {
      EXPECT_TRUE(WaitFor([&] { return frame.Video().PicturesShown() > 3; }));
    }
    // The graph is cleared and the frame deleted in each round, so that the next file gets a new
    // frame under the same source number.
    frame.Core()->ClearMediaFileGraph();
    delete frame_;
    frame_ = nullptr;
  }
  // The log gathers the lines of all three rounds, so one look after the loop covers every kind.
  EXPECT_TRUE(log_.Lines().filter(QStringLiteral("Err - Failed MediaFile render")).isEmpty())
      << log_.Lines().join('\n').toStdString();
}

TEST_F(FrameTest, FullScreenAndTheVolumePanel) {
  TVantora_video& frame = CreateFrame(MakeVideoFile(dir_.path()));
  frame.ToggleFullScreen();
  EXPECT_TRUE(frame.Video().FullScreen());
  // The full screen picture is a top-level widget of its own, so the key must be sent there and
  // not to the frame. The last top-level widget is only the starting value, replaced by one that
  // reports full screen.
  QWidget* full = QApplication::topLevelWidgets().last();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isFullScreen()) full = w;
  QTest::keyClick(full, Qt::Key_Escape);
  EXPECT_FALSE(frame.Video().FullScreen());

  frame.BitBtn4Click();
  QWidget* panel = frame.VolumePanel();
  EXPECT_TRUE(panel->isVisibleTo(&frame));
  // The limit of 5 seconds leaves room over the panel's own 2.3 on a slow machine.
  EXPECT_TRUE(WaitFor([&] { return !panel->isVisibleTo(&frame); }, std::chrono::seconds(5)))
      << "the panel hides itself after 2.3 s";
  // Kept while the pointer is on it, however long that is.
  frame.BitBtn4Click();
  QTest::mouseMove(panel, panel->rect().center());
  // The pointer has to be registered on the panel before the timed check begins, or the panel
  // could still hide as it does without one.
  ASSERT_TRUE(WaitFor([&] { return panel->underMouse(); }));
  // Passing means running into the timeout, so this line takes its full 4 seconds; they must stay
  // longer than the panel's 2.3 to prove anything.
  EXPECT_FALSE(WaitFor([&] { return !panel->isVisibleTo(&frame); }, std::chrono::seconds(4)));
}

// While nobody can see a frame's window its pictures keep the clock but are
// not converted; a window that is seen gets pictures no larger than itself.
TEST_F(FrameTest, PreviewConvertsOnlyWhatTheWindowShows) {
  // The size given here is repeated as clipSize below, and the two must agree.
  const QString clip = MakeVideoFile(dir_.path(), 4, QSize(640, 480));
  TVantora_video& frame = CreateFrame(clip);
  VideoRenderer& renderer = *frame.Core()->Renderer();
  // Scaled down to the window with the aspect kept, never up.
  const auto fitsTheWindow = [&](const VideoWindow& window) {
    const QSize area = window.FullScreen() ? window.screen()->size() : window.size();
    const QSize clipSize(640, 480);
    // boundedTo gives back the clip's size only when the clip fits in both directions, and then
    // nothing is scaled. In an area of 193x135 it gives 193x135 instead, so the expected size
    // becomes 180x135.
    const QSize expected = clipSize.boundedTo(area) == clipSize ? clipSize : clipSize.scaled(area, Qt::KeepAspectRatio);
    const QSize picture = renderer.LatestFrame().size();
    // One pixel of play covers the renderer's rounding to even sizes: 180x134 is accepted for
    // 180x135.
    return std::abs(picture.width() - expected.width()) <= 1 && std::abs(picture.height() - expected.height()) <= 1;
  };
  const auto convertsNothing = [&] {
    const int skipped = renderer.FramesSkipped();
    // The first skipped picture shows that the change of visibility has reached the renderer. The
    // converted count is taken only after it, because a picture already on its way may still be
    // converted.
    if (!WaitFor([&] { return renderer.FramesSkipped() > skipped; })) return false;
    const int converted = renderer.FrameCount();
    // The target counts from the first reading: starting at 40 skipped, the wait ends at 51. The
    // converted count is read again after the wait and must not have moved by even one.
    return WaitFor([&] { return renderer.FramesSkipped() > skipped + 10; }) && renderer.FrameCount() == converted;
  };
  // Both conditions are awaited together, so early pictures made for another window size do not
  // fail the test.
  ASSERT_TRUE(WaitFor([&] { return frame.Video().PicturesShown() > 0 && fitsTheWindow(frame.Video()); }))
      << renderer.LatestFrame().width() << "x" << renderer.LatestFrame().height();

  parent_->hide();
  EXPECT_TRUE(convertsNothing()) << "hidden";
  parent_->showMinimized();
  EXPECT_TRUE(convertsNothing()) << "minimised";
  parent_->showNormal();
  // Counting starts after the window is back, and more than three further pictures show a lasting
  // recovery, not one late arrival.
  const int shown = frame.Video().PicturesShown();
  EXPECT_TRUE(WaitFor([&] { return frame.Video().PicturesShown() > shown + 3; })) << "shown again";

  TVantora_video& other = CreateFrame(clip, 2);
  other.ToggleFullScreen();
  ASSERT_TRUE(other.Video().FullScreen());
  EXPECT_TRUE(convertsNothing()) << "covered by another source's full screen";
  other.ToggleFullScreen();
  // The second source's graph is taken down here, so from now on only the first one plays.
  other.Core()->ClearMediaFileGraph();
  // The expected size is now measured against the screen: one of at least 640x480 gets the clip
  // unscaled.
  frame.ToggleFullScreen();
  EXPECT_TRUE(WaitFor([&] { return fitsTheWindow(frame.Video()); })) << "its own full screen";
  frame.ToggleFullScreen();
  // CreateFrame for source 2 moved the fixture's pointer to the newer frame; this sets it back to
  // the first.
  frame_ = &frame;
}

TEST_F(FrameTest, AudioOnlyFilePlaysWithoutTheVideoWindow) {
  const QString wav = MakeAudioFile(dir_.path());
  const QString mixedCase = dir_.filePath(QStringLiteral("tone.Mp3"));
  // The extension decides, whatever its case, and a name without one does not count as audio.
  EXPECT_TRUE(MediaFileSource::IsAudioOnlyFile(mixedCase));
  EXPECT_FALSE(MediaFileSource::IsAudioOnlyFile(QStringLiteral("/music/noextension")));
  TVantora_video& frame = CreateFrame(wav);
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Playing");
  // With no window attached there are no pictures to wait for, so the running graph stands as the
  // sign of playback.
  EXPECT_FALSE(frame.Video().Attached());
  EXPECT_EQ(GraphOf(frame)->State(), GraphState::Running);
}

// Writes 4096 equal letters under the given name, so the extension promises media that the content
// does not hold. The result is empty when the file cannot be opened.
QString MakeJunkFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(QByteArray(4096, 'j'));
  return path;
}

TEST_F(FrameTest, StoredFileThatCannotBeRenderedSaysSoInTheCaption) {
  const QString junk = MakeJunkFile(dir_.filePath(QStringLiteral("junk.avi")));
  ASSERT_FALSE(junk.isEmpty());
  TVantora_video& frame = CreateFrame(junk);
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Cannot play the file") << "not \" - Playing\" over black";
  // Exactly one line: the failure is logged, and not again by a second attempt.
  EXPECT_EQ(log_.Lines().filter(QStringLiteral("Err - Failed MediaFile render: ")).size(), 1);
  // A failed render leaves a graph in place, unlike ClearMediaFileGraph, after which there is
  // none.
  EXPECT_TRUE(GraphOf(frame));
}

TEST_F(FrameTest, ChosenFileThatIsNoMediaIsRefusedWithTheReason) {
  const QString clip = MakeVideoFile(dir_.path());
  const QString junk = MakeJunkFile(dir_.filePath(QStringLiteral("notes.mp4")));
  // Stands in for the dialog and picks the junk file at once, so nothing waits for a user.
  chooseMediaFile_ = [&](QWidget*) { return std::optional<QString>(junk); };
  TVantora_video& frame = CreateFrame(clip);
  frame.Changesourcefile1Click();
  // This has to be an ASSERT, since the next line reads the first element.
  ASSERT_EQ(prompts_.errors.size(), 1);
  EXPECT_TRUE(prompts_.errors[0].contains(QLatin1String("The media type of this file is not recognized.")))
      << prompts_.errors[0].toStdString();
  // A refused file must leave no trace: the stored path, the caption and the running graph all
  // still belong to the first clip.
  EXPECT_EQ(store_->ReadString(Key(keys::MediaSourceFile), {}), clip) << "the file playing before stays";
  EXPECT_EQ(frame.Caption(), "Media Source 1 - Playing");
  EXPECT_EQ(GraphOf(frame)->State(), GraphState::Running);
}

TEST_F(FrameTest, VolumeAndMute) {
  TVantora_video& frame = CreateFrame(MakeVideoFile(dir_.path()));
  // The pointer may be kept for the whole test because nothing here clears or rebuilds the graph.
  Graph* graph = GraphOf(frame);
  EXPECT_EQ(graph->Volume(), 9449) << "the default position 70";

  // The slider runs downwards: position 0 is the loudest, with level 10000, and higher positions
  // are quieter.
  frame.SetVolumePosition(0);
  EXPECT_EQ(graph->Volume(), 10000);
  // The default of -1 tells a missing entry from a stored 0.
  EXPECT_EQ(store_->ReadInteger(Key(keys::Soundlevel), -1), 0);

  // The speaker button is found by its tool tip, so a change of that text has to be made here too.
  GlyphButton* speaker = nullptr;
  for (GlyphButton* b : frame.findChildren<GlyphButton*>())
    if (b->toolTip() == QLatin1String("Volume control")) speaker = b;
  ASSERT_TRUE(speaker);
  EXPECT_EQ(speaker->Shape(), Glyph::Volume);
  // The handlers' names read the other way round from their effect: UnMuteButClick mutes and
  // MuteButClick, further down, brings the sound back.
  frame.UnMuteButClick();
  EXPECT_TRUE(frame.Muted());
  EXPECT_EQ(speaker->Shape(), Glyph::Muted) << "the speaker button shows the mute";
  EXPECT_EQ(graph->Volume(), 0);
  EXPECT_TRUE(store_->ReadBoolean(Key(keys::SoundMute), false));
  // While muted, the new position goes to the store but not to the graph.
  frame.SetVolumePosition(75);
  EXPECT_EQ(graph->Volume(), 0) << "a move while muted stays silent";
  EXPECT_EQ(store_->ReadInteger(Key(keys::Soundlevel), -1), 75);
  frame.MuteButClick();
  // The level is the 10000 of position 0, not the 9398 that belongs to the stored position 75.
  EXPECT_EQ(graph->Volume(), 10000) << "unmuting applies the level kept before the move";
  EXPECT_EQ(speaker->Shape(), Glyph::Volume);
}

// The mute is in the store before the frame exists, and the graph must be silent as soon as
// CreateFrame returns, with no click.
TEST_F(FrameTest, MutedSourceStartsSilent) {
  store_->WriteBoolean(Key(keys::SoundMute), true);
  TVantora_video& frame = CreateFrame(MakeVideoFile(dir_.path()));
  EXPECT_EQ(GraphOf(frame)->Volume(), 0);
}

TEST_F(FrameTest, DisableStopsTheGraphAndEnableRunsItAgain) {
  TVantora_video& frame = CreateFrame(MakeVideoFile(dir_.path()));
  QToolButton* x = nullptr;
  // The button is known by its text alone; its tool tip cannot serve, as it changes with the
  // state.
  for (QToolButton* button : frame.findChildren<QToolButton*>())
    if (button->text() == QLatin1String("X")) x = button;
  ASSERT_NE(x, nullptr);
  // Tool tips are compared letter by letter: the first one is capitalised differently from the one
  // set after enabling again.
  EXPECT_EQ(x->toolTip(), QStringLiteral("Disable Media Source"));
  frame.StopMediasource1Click();
  EXPECT_EQ(GraphOf(frame)->State(), GraphState::Stopped);
  // A disabled source must not be able to start a broadcast, so the button is locked together with
  // the graph's stop.
  EXPECT_FALSE(frame.StartButton()->isEnabled());
  EXPECT_EQ(x->toolTip(), QStringLiteral("Enable media source"));
  frame.Startmediasource1Click();
  EXPECT_EQ(GraphOf(frame)->State(), GraphState::Running);
  EXPECT_TRUE(frame.StartButton()->isEnabled());
  EXPECT_EQ(x->toolTip(), QStringLiteral("Disable media source"));
}

// Source 2 is used so that a number fixed at 1 would show, both in the request and in the caption.
TEST_F(FrameTest, CommandsAndClearing) {
  TVantora_video& frame = CreateFrame(MakeVideoFile(dir_.path()), 2);
  frame.reconfiguremediasourceClick();
  EXPECT_EQ(reconfigureRequests_, QList<int>{2});
  frame.Core()->ClearMediaFileGraph();
  EXPECT_EQ(frame.Caption(), "Media Source 2");
  EXPECT_EQ(GraphOf(frame), nullptr);
  EXPECT_EQ(frame.SeekBar()->value(), 0);
}

// The picture and the target are both twice as wide as high, so it fills the target without bars.
// A row across the middle then crosses the one edge between black and white: unfiltered it holds
// at most two greys, filtered a whole ramp.
TEST(VideoWindowPainting, AnEnlargedPictureIsFilteredOnlyWhenAskedToBeSmooth) {
  QImage picture(2, 1, QImage::Format_RGB32);
  picture.setPixel(0, 0, qRgb(0, 0, 0));
  picture.setPixel(1, 0, qRgb(255, 255, 255));
  const auto greyLevels = [&](bool smooth) {
    QImage shown(400, 200, QImage::Format_RGB32);
    QPainter painter(&shown);
    PaintPictureKeepingAspect(painter, shown.rect(), picture, smooth);
    painter.end();
    std::set<int> levels;
    for (int x = 0; x < shown.width(); ++x) levels.insert(qRed(shown.pixel(x, 100)));
    return levels.size();
  };
  EXPECT_GT(greyLevels(true), 20u) << "full screen shows a gradient, not two blocks";
  EXPECT_LE(greyLevels(false), 2u);
}

// The renderer rounds its pictures down to even sizes: 640x480 in a 193x135
// window comes as 180x134, a pixel short of the fitted 181x135. Such a
// picture is shown pixel for pixel, centred, not stretched by a pixel.
TEST(VideoWindowPainting, APictureShortOnlyByTheRenderersRoundingIsDrawnPixelForPixel) {
  // Neighbouring pixels alternate between black and white, so a stretch by one pixel or a shift by
  // half of one would change the result.
  QImage picture(180, 134, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  for (const bool smooth : {false, true}) {
    QImage shown(193, 135, QImage::Format_RGB32);
    // Red appears nowhere in the picture or the bars, so a pixel the painting leaves out gives
    // itself away.
    shown.fill(Qt::red);
    QPainter painter(&shown);
    PaintPictureKeepingAspect(painter, shown.rect(), picture, smooth);
    painter.end();
    // The 13 spare columns split into 6 on the left and 7 on the right, so the picture covers
    // columns 6 to 185. The one spare row falls at the bottom, as row 134.
    EXPECT_EQ(shown.copy(6, 0, 180, 134), picture) << "smooth " << smooth;
    EXPECT_EQ(shown.pixel(5, 0), qRgb(0, 0, 0)) << "the bars are black";
    EXPECT_EQ(shown.pixel(186, 134), qRgb(0, 0, 0));
  }
}

// A picture that takes the place of one of the same size repaints only
// itself; one of another shape repaints the bars too. The screen's grab is
// what was flushed to it, not a fresh painting.
TEST(VideoWindowPainting, ThePicturesBarsAreRepaintedWhenItsShapeChanges) {
  // This test runs without the FrameTest fixture, so it sets up the platform itself before it
  // creates a renderer.
  InitMediaPlatform();
  const std::shared_ptr<VideoRenderer> renderer = VideoRenderer::Create();
  VideoWindow window;
  // In 200x100 a square picture leaves bars of 50 pixels on either side, while one of 200x100
  // covers everything. Column 10 therefore lies in a bar or in the picture, and column 100 always
  // in the picture.
  window.resize(200, 100);
  window.Show(renderer);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const auto show = [&](QSize size, QColor colour) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    // The picture is handed over through the renderer's own signal, so no graph has to run, and
    // the screen is grabbed straight after it.
    emit renderer->Notifier()->frameReady(picture);
    return window.screen()->grabWindow(window.winId()).toImage();
  };
  struct Step {
    QSize size;
    QColor colour;
    QRgb bar;
  };
  // The blue picture covers the bar areas, so the red one after it must paint them black again.
  // The green one has the same size as the red and must leave the bars black.
  const Step steps[] = {{{100, 100}, Qt::red, qRgb(0, 0, 0)},
                        {{200, 100}, Qt::blue, qRgb(0, 0, 255)},
                        {{100, 100}, Qt::red, qRgb(0, 0, 0)},
                        {{100, 100}, Qt::green, qRgb(0, 0, 0)}};
  for (const Step& step : steps) {
    const QImage screen = show(step.size, step.colour);
    // The mask drops the alpha byte, which may differ between a grabbed image and a colour.
    EXPECT_EQ(screen.pixel(100, 50) & 0xffffff, step.colour.rgb() & 0xffffff) << step.size.width();
    EXPECT_EQ(screen.pixel(10, 50) & 0xffffff, step.bar & 0xffffff) << step.size.width();
  }
}

}  // namespace
}  // namespace vantora::test
