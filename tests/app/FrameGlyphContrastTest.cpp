// The frame's button pictures against their button in every skin: drawn in
// the skin's button text colour, with a WCAG contrast ratio of at least 4.5
// to every part of the button face around them.

#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/SkinEngine.h"
#include "app/SkinStore.h"
#include "config/RegistryConfigStore.h"
#include "source/GlyphButton.h"
#include "source/TVantora_video.h"
#include "support/ScriptedPrompts.h"

namespace vantora {
namespace {

double Luminance(QRgb c) {
  const auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double ContrastRatio(QRgb a, QRgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(FrameGlyphContrast, EveryGlyphStandsOutFromItsButtonInEverySkin) {
  QTemporaryDir dir;
  RegistryConfigStore store(dir.filePath(QStringLiteral("registry.sqlite")));
  test::ScriptedPrompts prompts;
  // Never started: the frame's buttons are all this test looks at.
  SourceCore core(store, prompts, 1, SourceKind::CaptureDevice);
  QWidget window;
  auto* frame = new TVantora_video(store, FrameServices{&prompts, {}, {}, {}}, core, &window);
  const SkinStore skins(QStringLiteral(VANTORA_SKINS_DIR));
  SkinEngine engine(window, skins);
  window.show();
  const QList<GlyphButton*> buttons = frame->findChildren<GlyphButton*>();
  ASSERT_EQ(buttons.size(), 8);
  for (int skin = 0; skin < SkinStore::Count(); ++skin) {
    ASSERT_TRUE(engine.LoadSkin(skin));
    engine.Activate();
    for (GlyphButton* button : buttons) {
      button->ensurePolished();
      const QImage face = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
      const QRgb glyph = button->GlyphColor().rgb();
      const std::string where =
          SkinStore::Names()[skin].toStdString() + " / " + button->toolTip().toStdString();
      bool drawn = false;
      for (int y = 0; y < face.height() && !drawn; ++y)
        for (int x = 0; x < face.width() && !drawn; ++x) drawn = face.pixel(x, y) == glyph;
      EXPECT_TRUE(drawn) << where << ": the glyph is not drawn in its colour";
      double worst = 21;
      for (int y = face.height() / 4; y < face.height() * 3 / 4; ++y)
        for (int x : {4, 5, face.width() - 6, face.width() - 5}) worst = std::min(worst, ContrastRatio(glyph, face.pixel(x, y)));
      EXPECT_GE(worst, 4.5) << where;
    }
  }
}

}  // namespace
}  // namespace vantora
