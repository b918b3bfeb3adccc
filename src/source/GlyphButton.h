#pragma once

#include <QColor>
#include <QToolButton>

class QPainter;

namespace vantora {

// The pictures of the frame's buttons.
enum class Glyph { CaptureDevice, MediaFile, Settings, Start, Pause, Volume, Muted };

// Draws `glyph` filling the square `box`, in `color`.
void PaintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color);

// A frame button that draws its own picture in the button text colour of
// its palette, which the active skin sets: the picture keeps the skin's
// contrast on dark and light skins alike, and looks disabled when the
// button is.
class GlyphButton final : public QToolButton {
  Q_OBJECT

 public:
  GlyphButton(Glyph glyph, QWidget* parent);

  Glyph Shape() const { return glyph_; }
  void SetShape(Glyph glyph);
  QColor GlyphColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Glyph glyph_;
};

}  // namespace vantora
