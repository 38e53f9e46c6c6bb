// The plot window FormPlot: shows the persistent plot image and repaints from
// it; when its size changes it asks for a complete redraw at the new size.
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

namespace zorvan {

class ImageCanvas;

class PlotWindow : public QWidget {
  Q_OBJECT

 public:
  PlotWindow(ImageCanvas& canvas, QWidget* parent = nullptr);

  // Runs the redraw (DrawPlot) after a resize, once the size has settled.
  std::function<void()> redraw;
  // Resizes the image to the window now and, when it changed, runs the redraw
  // at once instead of after the settling delay.
  void RedrawNowIfResized();
  QSize sizeHint() const override { return QSize(640, 440); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool ImageMatchesWindow() const;

  ImageCanvas& canvas_;
  QTimer settle_;
};

}  // namespace zorvan
