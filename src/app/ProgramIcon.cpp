/*
 * Paints the program icon in code. Draw scales one 64-unit drawing to the requested pixel size,
 * and ProgramIcon collects the results in a single QIcon.
 */
#include "app/ProgramIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace vantora {
namespace {

// An arc bulging to the right between (x, y0) and (x, y1) with radius r, in
// the 64-unit drawing.
void DrawWave(QPainter& p, double x, double y0, double y1, double r) {
  // Needs r of at least half the chord, or the root has no real value. For x 41, y 22 to 42 and r
  // 14, the half chord is 10, the centre lies at about x 31.2 and the half angle is about 45.6
  // degrees.
  const double halfChord = (y1 - y0) / 2;
  const double centreX = x - std::sqrt(r * r - halfChord * halfChord);
  const double halfAngle = std::asin(halfChord / r) * 180.0 / M_PI;
  const QRectF box(centreX - r, (y0 + y1) / 2 - r, 2 * r, 2 * r);
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The arc
  // starts at its upper end, and the negative span runs clockwise to the lower one.
  p.drawArc(box, static_cast<int>(halfAngle * 16), static_cast<int>(-2 * halfAngle * 16));
}

QPixmap Draw(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);
  QLinearGradient face(0, 0, 0, 64);
  face.setColorAt(0, QColor(0x2f, 0x7f, 0xd1));
  face.setColorAt(1, QColor(0x12, 0x3f, 0x78));
  p.setPen(Qt::NoPen);
  p.setBrush(face);
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
  QPainterPath play;
  play.moveTo(14, 18);
  play.lineTo(36, 32);
  play.lineTo(14, 46);
  play.closeSubpath();
  p.setBrush(Qt::white);
  p.drawPath(play);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0xff, 0xd3, 0x4d), 4.5, Qt::SolidLine, Qt::RoundCap));
  DrawWave(p, 41, 22, 42, 14);
  DrawWave(p, 48, 15, 49, 24);
  return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  // Each size is drawn afresh rather than scaled from one picture, which keeps the edges sharp.
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) icon.addPixmap(Draw(size));
  return icon;
}

}  // namespace vantora
