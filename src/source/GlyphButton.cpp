/*
 * Paints button pictures as vector shapes in a given colour, on a small grid scaled to the target
 * box. The button holds which glyph to show; when painting, it lets the style draw an empty tool
 * button first and then lays the glyph on top.
 */
#include "source/GlyphButton.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <algorithm>

namespace vantora {
namespace {

void Speaker(QPainter& p, const QColor& color) {
  p.setBrush(color);
  p.drawPolygon(QPolygonF({{1.5, 6}, {4.5, 6}, {8.5, 2.5}, {8.5, 13.5}, {4.5, 10}, {1.5, 10}}));
  p.setBrush(Qt::NoBrush);
}

}  // namespace

void PaintGlyph(QPainter& p, Glyph glyph, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The drawings below are on a 16-unit square.
  p.translate(box.topLeft());
  p.scale(box.width() / 16.0, box.height() / 16.0);
  // The pen width is in grid units too, so strokes grow with the box: in an 18-pixel box 1.6
  // becomes 1.8 pixels.
  QPen pen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (glyph) {
    case Glyph::CaptureDevice: {
      p.setBrush(color);
      p.drawRoundedRect(QRectF(1, 4.5, 9.5, 7.5), 1.5, 1.5);
      p.drawPolygon(QPolygonF({{11, 7}, {15, 4.5}, {15, 12}, {11, 9.5}}));
      break;
    }
    case Glyph::MediaFile: {
      p.drawPolygon(QPolygonF({{3, 1}, {9.5, 1}, {13, 4.5}, {13, 15}, {3, 15}}));
      p.drawPolyline(QPolygonF({{9.5, 1}, {9.5, 4.5}, {13, 4.5}}));
      p.drawLine(QPointF(5.5, 8.5), QPointF(10.5, 8.5));
      p.drawLine(QPointF(5.5, 11.5), QPointF(10.5, 11.5));
      break;
    }
    case Glyph::Settings: {
      // Each row is a slider track: its height first, then the x of its knob.
      const double rows[3][2] = {{3.5, 5}, {8, 11}, {12.5, 7}};
      for (const auto& row : rows) p.drawLine(QPointF(1.5, row[0]), QPointF(14.5, row[0]));
      p.setBrush(color);
      for (const auto& row : rows) p.drawEllipse(QPointF(row[1], row[0]), 2, 2);
      break;
    }
    case Glyph::Start: {
      p.setBrush(color);
      p.drawPolygon(QPolygonF({{3.5, 2}, {14, 8}, {3.5, 14}}));
      break;
    }
    case Glyph::Pause: {
      // Without a pen the bars keep their exact 3.5-unit width and square corners.
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawRect(QRectF(3, 2, 3.5, 12));
      p.drawRect(QRectF(9.5, 2, 3.5, 12));
      break;
    }
    case Glyph::Volume: {
      Speaker(p, color);
      // drawArc takes sixteenths of a degree: the arc starts at -60 degrees and sweeps 120, so it
      // bulges to the right.
      p.drawArc(QRectF(6.5, 5, 6, 6), -60 * 16, 120 * 16);
      p.drawArc(QRectF(5, 2, 10, 12), -60 * 16, 120 * 16);
      break;
    }
    case Glyph::Muted: {
      Speaker(p, color);
      p.drawLine(QPointF(10.5, 5.5), QPointF(15, 10.5));
      p.drawLine(QPointF(15, 5.5), QPointF(10.5, 10.5));
      break;
    }
  }
  p.restore();
}

GlyphButton::GlyphButton(Glyph glyph, QWidget* parent) : QToolButton(parent), glyph_(glyph) {
  setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void GlyphButton::SetShape(Glyph glyph) {
  glyph_ = glyph;
  update();
}

QColor GlyphButton::GlyphColor() const {
  // An enabled button uses the active colours even when its window is not the active one.
  return palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
}

void GlyphButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  option.icon = QIcon();
  option.text.clear();
  painter.drawComplexControl(QStyle::CC_ToolButton, option);
  // A 24-pixel button gives a 12-pixel glyph; below 20 the glyph stays at 8, above 30 at 18.
  const double side = std::clamp(std::min(width(), height()) - 12.0, 8.0, 18.0);
  const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
  PaintGlyph(painter, glyph_, box, GlyphColor());
}

}  // namespace vantora
