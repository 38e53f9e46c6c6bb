/*
 * Maps plot primitives from user coordinates to pixels, paints them into one image, and saves or
 * prints such images. A drawing call goes through Mappable, Px and Py, discards or clips what the
 * painter cannot take, draws with the shared painter and reports through Changed. That painter
 * opens on first use and stays open between calls, so Image and Erase end it before the image is
 * read or replaced. An Erase belongs between SetSize and further drawing, because the mapping
 * follows the new size at once but the image does not.
 */
#include "qt/image_canvas.h"

#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPen>
#include <QString>
#include <algorithm>
#include <cmath>

#include "app/clip_segment.h"

namespace zorvan {

namespace {

// Coordinates far outside the image are clipped in double precision before
// they reach the painter, whose fixed-point raster cannot hold them. The
// margin keeps clipped ends well outside the visible area.
constexpr double kMargin = 4.0;

}  // namespace

ImageCanvas::ImageCanvas(QSize size, qreal devicePixelRatio)
    : size_(size), dpr_(devicePixelRatio), font_(QGuiApplication::font()) {
  // Allocates the first image, so Image has pixels to return before anything is drawn. The changed
  // callback is still unset, so nobody is notified.
  Erase();
}

ImageCanvas::~ImageCanvas() { EndPainting(); }

void ImageCanvas::SetSize(QSize size, qreal devicePixelRatio) {
  size_ = size.expandedTo(QSize(1, 1));
  dpr_ = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
}

const QImage& ImageCanvas::Image() {
  EndPainting();
  return image_;
}

void ImageCanvas::EndPainting() {
  if (painter_) {
    painter_->end();
    painter_.reset();
  }
}

QPainter& ImageCanvas::Painter() {
  if (!painter_) {
    painter_ = std::make_unique<QPainter>(&image_);
    painter_->setRenderHint(QPainter::Antialiasing, false);
    // The font is taken only when a painter opens; a SetFont during painting shows after the next
    // Image or Erase.
    painter_->setFont(font_);
    // A new painter has Qt's default pen. painter_ is already set here, so SetDashed passes its
    // early return and applies the remembered style.
    SetDashed(dashed_);
  }
  return *painter_;
}

void ImageCanvas::Changed() {
  if (changed) changed();
}

void ImageCanvas::Erase() {
  // A painter must not be active on an image that is about to be replaced.
  EndPainting();
  // Device pixels: 640 x 440 at ratio 1.5 gives 960 x 660. The minimum of 1 avoids a null image.
  const QSize device(std::max(1, static_cast<int>(std::lround(size_.width() * dpr_))),
                     std::max(1, static_cast<int>(std::lround(size_.height() * dpr_))));
  if (image_.size() != device) {
    image_ = QImage(device, QImage::Format_RGB32);
    image_.setDevicePixelRatio(dpr_);
  }
  image_.fill(Qt::white);
  // An erased window keeps its coordinate system, as the drawing surface does.
  Changed();
}

void ImageCanvas::SetWindow(double left, double top, double right, double bottom) {
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  pixelUnits_ = false;
}

// Guards the divisions in Px and Py. Reversed edges are allowed and mirror the axis; only equal or
// non-finite ones are refused.
bool ImageCanvas::Mappable() const {
  if (pixelUnits_) return true;
  return std::isfinite(left_) && std::isfinite(right_) && std::isfinite(top_) && std::isfinite(bottom_) &&
         right_ != left_ && bottom_ != top_;
}

double ImageCanvas::Px(double x) const {
  if (pixelUnits_) return x;
  return (x - left_) / (right_ - left_) * size_.width();
}

// The top edge maps to 0: with top 10, bottom 0 and height 440, y = 7.5 gives -2.5 / -10 * 440 =
// 110.
double ImageCanvas::Py(double y) const {
  if (pixelUnits_) return y;
  return (y - top_) / (bottom_ - top_) * size_.height();
}

void ImageCanvas::SetDashed(bool dashed) {
  dashed_ = dashed;
  if (!painter_) return;
  QPen pen(Qt::black, 1.0);  // black, one pixel wide
  if (dashed) {
    pen.setStyle(Qt::CustomDashLine);
    pen.setDashPattern({4.0, 3.0});
  }
  painter_->setPen(pen);
}

void ImageCanvas::Line(double x1, double y1, double x2, double y2) {
  if (!Mappable()) return;
  double ax = Px(x1), ay = Py(y1), bx = Px(x2), by = Py(y2);
  const double w = size_.width(), h = size_.height();
  // Finite input can still overflow to infinity in the mapping.
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
  if (!ClipSegment(ax, ay, bx, by, -kMargin * w, -kMargin * h, (1 + kMargin) * w, (1 + kMargin) * h)) return;
  Painter().drawLine(QPointF(ax, ay), QPointF(bx, by));
  Changed();
}

void ImageCanvas::Rect(double x1, double y1, double x2, double y2) {
  if (!Mappable()) return;
  const double w = size_.width(), h = size_.height();
  // Clamping suits a rectangle because its sides stay parallel to the axes and moved sides stay
  // out of view; on a slanted line it would change the slope.
  auto clampX = [&](double v) { return std::clamp(v, -kMargin * w, (1 + kMargin) * w); };
  auto clampY = [&](double v) { return std::clamp(v, -kMargin * h, (1 + kMargin) * h); };
  const double ax = Px(x1), ay = Py(y1), bx = Px(x2), by = Py(y2);
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
  Painter().drawRect(QRectF(QPointF(clampX(ax), clampY(ay)), QPointF(clampX(bx), clampY(by))).normalized());
  Changed();
}

void ImageCanvas::Point(double x, double y) {
  if (!Mappable()) return;
  const double px = Px(x), py = Py(y);
  // Written as a negated range test so that NaN is rejected too.
  if (!(px >= -1 && px <= size_.width() + 1 && py >= -1 && py <= size_.height() + 1)) return;
  Painter().drawPoint(QPointF(px, py));
  Changed();
}

void ImageCanvas::Text(double x, double y, const std::string& text) {
  if (!Mappable() || text.empty()) return;
  const double px = Px(x), py = Py(y);
  // Text runs right and down from its anchor, so an anchor left of or above the image may still
  // show some of it.
  if (!(px >= -kMargin * size_.width() && px <= size_.width() && py >= -kMargin * size_.height() &&
        py <= size_.height()))
    return;
  QPainter& p = Painter();
  const QFontMetricsF fm(p.font());
  // drawText expects the baseline; adding the ascent makes y the top of the text.
  p.drawText(QPointF(px, py + fm.ascent()),
             QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  Changed();
}

bool WritePng(const QImage& image, const QString& path, QString* error) {
  QImageWriter writer(path, "png");
  if (writer.write(image)) return true;
  if (error) *error = writer.errorString();
  return false;
}

bool PrintImageToPdf(const QImage& image, const QString& path, QString* error) {
  {
    // QPdfWriter reports nothing when it cannot open its file: try it first.
    QFile probe(path);
    // Opening for writing creates or empties the file. The block closes it again before QPdfWriter
    // opens the same path.
    if (!probe.open(QIODevice::WriteOnly)) {
      if (error) *error = probe.errorString();
      return false;
    }
  }
  QPdfWriter writer(path);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
  writer.setResolution(300);
  writer.setCreator(QStringLiteral("Zorvan"));
  QPainter p;
  if (!p.begin(&writer)) {
    if (error) *error = QStringLiteral("cannot start printing");
    return false;
  }
  DrawImageOnPage(p, image);
  p.end();
  return true;
}

void DrawImageOnPage(QPainter& painter, const QImage& image) {
  const QRect page = painter.viewport();
  // A 640 x 440 image on a 2000 x 3000 page becomes 2000 x 1375; a spare width is split equally
  // left and right.
  const QSize target = image.size().scaled(page.size(), Qt::KeepAspectRatio);
  painter.drawImage(QRect(QPoint(page.left() + (page.width() - target.width()) / 2, page.top()), target),
                    image);
}

}  // namespace zorvan
