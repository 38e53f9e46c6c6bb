// The plot window FormPlot: shows the persistent plot picture and repaints
// from it; when its size changes it asks for a complete redraw at the new
// size. The mouse zooms: drag a rectangle to show it, turn the wheel to zoom
// about the pointer, double-click to go back to the full plot; moving the
// pointer reports its potential and Y value.
#pragma once

#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <functional>

class QRubberBand;

namespace zorvan {

class ImageCanvas;

class PlotWindow : public QWidget {
  Q_OBJECT

 public:
  PlotWindow(ImageCanvas& canvas, QWidget* parent = nullptr);

  // Runs the redraw (DrawPlot) after a resize, once the size has settled.
  std::function<void()> redraw;
  // Zooming, in data coordinates: to a rectangle, by a factor about a point,
  // back to the full plot.
  std::function<void(double x1, double y1, double x2, double y2)> zoomTo;
  std::function<void(double x, double y, double factor)> zoomAbout;
  std::function<void()> zoomReset;
  // The pointer's data coordinates; called with valid false when it leaves
  // the plot or the plot has no coordinates.
  std::function<void(bool valid, double x, double y)> pointerMoved;

  // Resizes the image to the window now and, when it changed, runs the redraw
  // at once instead of after the settling delay.
  void RedrawNowIfResized();
  QSize sizeHint() const override { return QSize(640, 440); }
  // The data coordinates of a point of the window; false while the plot has
  // no coordinate system.
  bool ToData(QPointF pos, double& x, double& y) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool ImageMatchesWindow() const;

  ImageCanvas& canvas_;
  QTimer settle_;
  QRubberBand* band_ = nullptr;
  QPoint bandStart_;
  bool dragging_ = false;
};

}  // namespace zorvan
