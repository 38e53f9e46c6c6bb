#include "qt/plot_window.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include "qt/image_canvas.h"

namespace zorvan {

namespace {
// A window being dragged to a new size is redrawn once it rests this long.
constexpr int kSettleMs = 60;
}  // namespace

PlotWindow::PlotWindow(ImageCanvas& canvas, QWidget* parent) : QWidget(parent), canvas_(canvas) {
  setObjectName(QStringLiteral("FormPlot"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(120, 90);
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

}  // namespace zorvan
