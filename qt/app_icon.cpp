/*
 * Draws the window icon in code. Each size is painted afresh rather than scaled from one picture:
 * the proportions follow the size, while the pen widths have a lower limit that keeps the lines
 * visible at 16 pixels.
 */
#include "qt/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace zorvan {

namespace {

QPixmap IconPixmap(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 250, 246));
  p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.14, s * 0.14);
  // Dashed zero line and frame, then one loop of reduction and oxidation.
  p.setPen(QPen(QColor(150, 150, 150), std::max(1.0, s / 48), Qt::DashLine));
  p.drawLine(QPointF(s * 0.12, s * 0.5), QPointF(s * 0.88, s * 0.5));
  QPainterPath loop;
  const int n = 64;
  for (int k = 0; k <= 2 * n; ++k) {
    const bool back = k > n;
    const double t = back ? (2.0 * n - k) / n : static_cast<double>(k) / n;  // 0..1 across
    const double e = 0.12 + 0.76 * t;
    const double peak =
        back ? std::exp(-std::pow((t - 0.42) / 0.12, 2)) : std::exp(-std::pow((t - 0.58) / 0.12, 2));
    const double tail = back ? -0.12 * t : 0.12 * (1 - t);
    // A positive i is subtracted from 0.5, so the forward half lies above the middle line. The
    // sweeps do not meet: at t = 0 the first starts at about 0.16 and the second ends at -0.04.
    const double i = back ? -0.30 * peak + tail - 0.04 : 0.30 * peak + tail + 0.04;
    const QPointF pt(s * e, s * (0.5 - i));
    if (k == 0)
      loop.moveTo(pt);
    else
      loop.lineTo(pt);
  }
  p.setPen(QPen(QColor(20, 60, 140), std::max(1.5, s / 18), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // Without this the background brush would fill the loop.
  p.setBrush(Qt::NoBrush);
  p.drawPath(loop);
  return pixmap;
}

}  // namespace

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(IconPixmap(size));
  return icon;
}

}  // namespace zorvan
