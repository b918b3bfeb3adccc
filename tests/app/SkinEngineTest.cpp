/*
 * Checks how the skin engine dresses a window by comparing rendered images, style sheets and the
 * "skin" property it sets on widgets. A skin is first loaded by index and then activated;
 * deactivating clears the sheet again. Frames tagged 999 and their children must keep their plain
 * look, which is why the test window contains such strips. Widgets added after activation stay
 * unmarked until RefreshSkin runs, while message boxes and dialogs are picked up as they appear.
 */
#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

#include <gtest/gtest.h>

#include "app/SkinEngine.h"
#include "app/SkinStore.h"

namespace vantora {
namespace {

// A window shaped like the main one: a menu, a status bar, a button and a
// frame whose title strip is tagged 999.
struct SkinnedWindow {
  // The window is shown at the end, after its children exist, so the images are taken from a
  // laid-out, visible window.
  SkinnedWindow() {
    window.resize(700, 260);
    window.menuBar()->addMenu(QStringLiteral("Media Source"))->addAction(QStringLiteral("Close"));
    window.statusBar()->addWidget(new QLabel(QStringLiteral("CPU Usage: 3%")));
    auto* central = new QWidget;
    window.setCentralWidget(central);
    button = new QPushButton(QStringLiteral("Start"), central);
    button->setGeometry(10, 10, 90, 28);
    AddFrame(central, 120);
    window.show();
  }

  // Adds a frame at the given left edge and records its strip, so strips[i] belongs to the i-th
  // frame added. The caption is the same each time, which lets the strips of two frames be
  // compared pixel by pixel.
  QFrame* AddFrame(QWidget* parent, int left) {
    auto* frame = new QFrame(parent);
    frame->setGeometry(left, 10, 200, 120);
    auto* strip = new QFrame(frame);
    strip->setGeometry(2, 2, 196, 22);
    strip->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    strip->setProperty("skinTag", 999);
    auto* title = new QLabel(QStringLiteral("Source 1"), strip);
    title->move(6, 3);
    frame->show();
    strips.append(strip);
    return frame;
  }

  static QImage Shot(QWidget* w) { return w->grab().toImage(); }
  // The strip as it appears in the window, with whatever shows through it.
  QImage StripShot(int i) {
    return window.grab(QRect(strips[i]->mapTo(&window, QPoint()), strips[i]->size())).toImage();
  }

  QMainWindow window;
  QPushButton* button = nullptr;
  QList<QFrame*> strips;
};

class SkinEngineTest : public ::testing::Test {
 protected:
  // The engine holds on to both the store and the window, so these two are declared, and therefore
  // built, before it.
  SkinStore store_{QStringLiteral(VANTORA_SKINS_DIR)};
  SkinnedWindow w_;
  SkinEngine engine_{w_.window, store_};
};

TEST_F(SkinEngineTest, SkinsTheWindowButLeavesTaggedStripsAlone) {
  const QImage plainButton = SkinnedWindow::Shot(w_.button);
  // Taken before any skin is loaded, as the reference for the strip once the skin is active.
  const QImage plainStrip = w_.StripShot(0);
  ASSERT_TRUE(engine_.LoadSkin(0));
  engine_.Activate();
  EXPECT_FALSE(w_.window.styleSheet().isEmpty());
  EXPECT_NE(SkinnedWindow::Shot(w_.button), plainButton);
  EXPECT_EQ(w_.StripShot(0), plainStrip);

  engine_.Deactivate();
  EXPECT_TRUE(w_.window.styleSheet().isEmpty());
  EXPECT_EQ(SkinnedWindow::Shot(w_.button), plainButton);
}

TEST_F(SkinEngineTest, RefreshSkinReachesFramesAddedLater) {
  ASSERT_TRUE(engine_.LoadSkin(2));
  engine_.Activate();
  auto* later = new QPushButton(QStringLiteral("Later"), w_.window.centralWidget());
  later->setGeometry(10, 50, 90, 28);
  later->show();
  // The first frame covers x from 120 to 320, so starting at 330 leaves a gap of 10, and the new
  // frame ends at 530, inside the 700 wide window.
  QFrame* frame = w_.AddFrame(w_.window.centralWidget(), 120 + 210);
  // The first strip, taken under the active skin, is the model the strip of the later frame must
  // match after the refresh.
  const QImage strip = w_.StripShot(0);
  EXPECT_FALSE(later->property("skin").isValid());
  engine_.RefreshSkin();
  EXPECT_EQ(later->property("skin").toString(), "on");
  EXPECT_EQ(frame->property("skin").toString(), "on");
  EXPECT_FALSE(w_.strips[1]->property("skin").isValid());
  // The tag covers the strip's children too: the caption label must stay unmarked as well.
  EXPECT_FALSE(w_.strips[1]->findChild<QLabel*>()->property("skin").isValid());
  EXPECT_EQ(w_.StripShot(1), strip);
}

TEST_F(SkinEngineTest, MessageBoxesAndDialogsTakeTheSkinAsTheyAppear) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Keldor Vantora"), QStringLiteral("It failed."), QMessageBox::Ok);
  box.show();
  // The box is rendered once without a skin, then hidden, so that its next show happens under the
  // active skin and the two looks can be compared.
  const QImage unskinned = SkinnedWindow::Shot(&box);
  box.hide();
  ASSERT_TRUE(engine_.LoadSkin(0));
  engine_.Activate();
  box.show();
  EXPECT_EQ(box.property("skin").toString(), "on");
  EXPECT_NE(SkinnedWindow::Shot(&box), unskinned);
  // A dialog of the main window, shown before the skin changes, follows it.
  QDialog dialog(&w_.window);
  dialog.show();
  engine_.Deactivate();
  // The box has no parent and the dialog belongs to the main window; both must lose sheet and mark
  // when the skin goes.
  for (QWidget* window : {static_cast<QWidget*>(&box), static_cast<QWidget*>(&dialog)}) {
    EXPECT_TRUE(window->styleSheet().isEmpty());
    EXPECT_FALSE(window->property("skin").isValid());
  }
}

TEST_F(SkinEngineTest, EverySkinParsesAndLooksDifferent) {
  QList<QImage> looks;
  for (int i = 0; i < SkinStore::Count(); ++i) {
    SCOPED_TRACE(SkinStore::Names().at(i).toStdString());
    // Static because the message handler is a plain function pointer, so its lambda cannot capture
    // a local list. It is cleared for each skin.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings.append(text); });
    ASSERT_TRUE(engine_.LoadSkin(i));
    engine_.Activate();
    looks.append(SkinnedWindow::Shot(&w_.window));
    qInstallMessageHandler(previous);
    // Qt does not return an error for a style sheet it cannot parse but logs a warning, so the
    // captured messages are searched for that word.
    EXPECT_TRUE(warnings.filter(QStringLiteral("parse")).isEmpty()) << warnings.join('\n').toStdString();
    for (int j = 0; j < i; ++j) EXPECT_NE(looks[i], looks[j]) << "same look as skin " << j + 1;
  }
}

TEST_F(SkinEngineTest, AnIndexBeyondTheCollectionOrAMissingThemeKeepsTheSkinHeld) {
  ASSERT_TRUE(engine_.LoadSkin(1));
  engine_.Activate();
  const QString sheet = w_.window.styleSheet();
  // Seven skins have the indexes 0 to 6, so 7 is the first one past the end.
  EXPECT_FALSE(engine_.LoadSkin(7));
  EXPECT_FALSE(engine_.LoadSkin(-1));
  EXPECT_EQ(engine_.LoadedSkin(), 1);

  SkinStore nowhere(QStringLiteral("/nonexistent/skins"));
  // A second engine on the same window: its failed load must leave the sheet set by the first
  // engine untouched.
  SkinEngine lost(w_.window, nowhere);
  EXPECT_FALSE(lost.LoadSkin(0));
  EXPECT_EQ(w_.window.styleSheet(), sheet);
}

}  // namespace
}  // namespace vantora
