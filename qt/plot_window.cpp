#include "qt/plot_window.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QRubberBand>
#include <QWheelEvent>
#include <cmath>

#include "figures/image_canvas.h"

namespace zorvan {

namespace {
// A window being dragged to a new size is redrawn once it rests this long.
constexpr int kSettleMs = 60;
// A drag smaller than this (pixels, either way) is a click, not a rectangle.
constexpr int kMinDrag = 5;
// One notch of the wheel (120 units) shows this fraction of the range.
constexpr double kWheelStep = 0.8;
}  // namespace

PlotWindow::PlotWindow(ImageCanvas& canvas, QWidget* parent) : QWidget(parent), canvas_(canvas) {
  setObjectName(QStringLiteral("FormPlot"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(120, 90);
  setMouseTracking(true);
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  connect(&settle_, &QTimer::timeout, this, [this] {
    // The drawing was already made at this size (DrawPlot shows the window
    // before it erases it): nothing to redo.
    if (ImageMatchesWindow()) return;
    if (redraw) redraw();
  });
  canvas_.changed = [this] { update(); };
}

bool PlotWindow::ImageMatchesWindow() const {
  const QImage& image = const_cast<ImageCanvas&>(canvas_).Image();
  return image.deviceIndependentSize().toSize() == size() && image.devicePixelRatio() == devicePixelRatioF();
}

void PlotWindow::RedrawNowIfResized() {
  settle_.stop();
  canvas_.SetSize(size(), devicePixelRatioF());
  if (!ImageMatchesWindow() && redraw) redraw();
}

bool PlotWindow::ToData(QPointF pos, double& x, double& y) const {
  const QSize picture = canvas_.PictureSize();
  if (picture.isEmpty()) return false;
  // The picture may still have the size it had before a resize.
  return canvas_.PixelToUser(pos.x(), pos.y(), x, y);
}

void PlotWindow::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.fillRect(event->rect(), Qt::white);
  p.drawImage(QPoint(0, 0), canvas_.Image());
}

void PlotWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  canvas_.SetSize(size(), devicePixelRatioF());
  settle_.start();
}

void PlotWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  bandStart_ = event->position().toPoint();
  dragging_ = true;
  if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, this);
  band_->setGeometry(QRect(bandStart_, QSize()));
  band_->show();
}

void PlotWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  if (dragging_ && band_) band_->setGeometry(QRect(bandStart_, pos.toPoint()).normalized());
  if (pointerMoved) {
    double x = 0, y = 0;
    const bool valid = ToData(pos, x, y);
    pointerMoved(valid, x, y);
  }
}

void PlotWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return QWidget::mouseReleaseEvent(event);
  dragging_ = false;
  if (band_) band_->hide();
  const QRect r = QRect(bandStart_, event->position().toPoint()).normalized();
  if (r.width() < kMinDrag || r.height() < kMinDrag) return;
  double x1, y1, x2, y2;
  if (!ToData(r.topLeft(), x1, y1) || !ToData(r.bottomRight(), x2, y2)) return;
  if (zoomTo) zoomTo(x1, y1, x2, y2);
}

void PlotWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  dragging_ = false;
  if (band_) band_->hide();
  if (zoomReset) zoomReset();
}

void PlotWindow::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0) return QWidget::wheelEvent(event);
  double x, y;
  if (!ToData(event->position(), x, y)) return;
  // Turning the wheel away from the user zooms in.
  if (zoomAbout) zoomAbout(x, y, std::pow(kWheelStep, delta / 120.0));
  event->accept();
}

void PlotWindow::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (pointerMoved) pointerMoved(false, 0, 0);
}

}  // namespace zorvan
