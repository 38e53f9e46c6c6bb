// The plot canvas of the Qt front end: every drawing operation paints into a
// persistent image. The plot window shows that image and repaints from it;
// Copy to Clipboard and Print use the same image.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <functional>
#include <memory>
#include <string>

#include "app/platform.h"

class QString;

namespace zorvan {

class ImageCanvas : public Canvas {
 public:
  explicit ImageCanvas(QSize size = QSize(640, 440), qreal devicePixelRatio = 1.0);
  ~ImageCanvas() override;
  ImageCanvas(const ImageCanvas&) = delete;
  ImageCanvas& operator=(const ImageCanvas&) = delete;

  // Size (in device-independent pixels) the next Erase gives the image.
  void SetSize(QSize size, qreal devicePixelRatio = 1.0);
  QSize Size() const { return size_; }
  // The drawing so far. Ends any painting in progress; the next operation
  // resumes it.
  const QImage& Image();
  // Called after every operation that changes the image.
  std::function<void()> changed;
  // The font of the labels; the application's default font unless set.
  void SetFont(const QFont& font) { font_ = font; }

  void Erase() override;
  void SetWindow(double left, double top, double right, double bottom) override;
  void SetDashed(bool dashed) override;
  void Line(double x1, double y1, double x2, double y2) override;
  void Rect(double x1, double y1, double x2, double y2) override;
  void Point(double x, double y) override;
  void Text(double x, double y, const std::string& text) override;

 private:
  QPainter& Painter();
  void EndPainting();
  void Changed();
  double Px(double x) const;
  double Py(double y) const;
  bool Mappable() const;

  QSize size_;
  qreal dpr_;
  QImage image_;
  std::unique_ptr<QPainter> painter_;
  QFont font_;
  bool dashed_ = false;
  // The user coordinate system; until a SetWindow, one unit is one pixel.
  double left_ = 0, top_ = 0, right_ = 1, bottom_ = 1;
  bool pixelUnits_ = true;
};

// Writes an image as a PNG file; false (with the reason in *error) when the
// file cannot be written.
bool WritePng(const QImage& image, const QString& path, QString* error);
// Draws an image on a printed page as large as the page allows, keeping its
// proportions, centred at the top.
void DrawImageOnPage(QPainter& painter, const QImage& image);
// Prints an image into a PDF file, scaled to fit an A4 page and centred at
// the top; false (with the reason in *error) when the file cannot be written.
bool PrintImageToPdf(const QImage& image, const QString& path, QString* error);

}  // namespace zorvan
