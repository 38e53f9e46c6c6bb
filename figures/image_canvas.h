// The plot canvas shared by the desktop and the batch front end: every
// drawing operation is kept, already mapped to pixels, in a list, and the
// list is painted with Qt's painter wherever the plot must appear -- the plot
// window (through a cached image), the clipboard, a printed page, or an
// exported PNG, SVG or PDF file. Needs QtGui only (a QGuiApplication, which
// may run on the offscreen platform).
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "app/platform.h"

namespace zorvan {

class ImageCanvas : public Canvas {
 public:
  explicit ImageCanvas(QSize size = QSize(640, 440), qreal devicePixelRatio = 1.0);
  ImageCanvas(const ImageCanvas&) = delete;
  ImageCanvas& operator=(const ImageCanvas&) = delete;

  // Size (in device-independent pixels) the next Erase gives the picture.
  void SetSize(QSize size, qreal devicePixelRatio = 1.0);
  QSize Size() const { return size_; }
  // The size of the picture as drawn since the last Erase.
  QSize PictureSize() const { return picture_; }
  // The drawing so far at the picture's size and pixel ratio.
  const QImage& Image();
  // The whole picture: the window's area widened to hold every text that
  // lies beyond its edges (what Copy to Clipboard places).
  QImage WholeImage(qreal devicePixelRatio = 1.0) const;
  // The part of the pixel plane the whole picture covers.
  QRectF WholeBounds() const;
  // Paints the picture with its top-left pixel at the painter's origin, one
  // picture pixel per painter unit.
  void Render(QPainter& painter) const;
  // Called after every operation that changes the picture.
  std::function<void()> changed;
  // The font of the labels; the application's default font unless set. Its
  // size is kept in pixels, so the text is as large on every device.
  void SetFont(const QFont& font);
  const QFont& Font() const { return font_; }

  void Erase() override;
  void SetWindow(double left, double top, double right, double bottom) override;
  void SetDashed(bool dashed) override;
  void Line(double x1, double y1, double x2, double y2) override;
  void Rect(double x1, double y1, double x2, double y2) override;
  void Point(double x, double y) override;
  void Text(double x, double y, const std::string& text) override;

  double PixelWidth() const override { return picture_.width(); }
  double PixelHeight() const override { return picture_.height(); }
  double TextWidth(const std::string& text) const override;
  double TextHeight() const override;
  void SetPen(Colour colour, double width) override;
  void SetAntialiasing(bool on) override;
  void Marker(double x, double y, MarkerShape shape, double size) override;
  void AlignedText(double x, double y, const std::string& text, int h, int v) override;
  void FillRect(double x1, double y1, double x2, double y2, Colour colour) override;
  void SetClip(double x1, double y1, double x2, double y2) override;
  void ClearClip() override;
  bool PixelToUser(double px, double py, double& x, double& y) const override;

 private:
  enum class Kind { Line, Rect, Point, Text, Pen, Antialias, Marker, Fill, Clip, NoClip };
  struct Op {
    Kind kind;
    double a = 0, b = 0, c = 0, d = 0;
    QString text{};
    QColor colour{};
    int shape = 0;
  };

  void Add(Op op);
  void PenOp();
  double Px(double x) const;
  double Py(double y) const;
  bool Mappable() const;
  bool TextAnchorKept(double px, double py) const;

  QSize size_;
  qreal dpr_;
  QSize picture_;
  qreal pictureDpr_;
  std::vector<Op> ops_;
  QImage image_;
  bool imageStale_ = true;
  QFont font_;
  QColor colour_ = Qt::black;
  double width_ = 1.0;
  bool dashed_ = false;
  // The user coordinate system; until a SetWindow, one unit is one pixel.
  double left_ = 0, top_ = 0, right_ = 1, bottom_ = 1;
  bool pixelUnits_ = true;
};

// Writes an image as a PNG file; false (with the reason in *error) when the
// file cannot be written.
bool WritePng(const QImage& image, const QString& path, QString* error);
// The bytes of a PNG file of the image.
std::string PngBytes(const QImage& image);
// Draws an image on a printed page as large as the page allows, keeping its
// proportions, centred at the top.
void DrawImageOnPage(QPainter& painter, const QImage& image);
// The same for the picture itself, drawn as lines and text (sharp at any
// resolution).
void DrawPictureOnPage(QPainter& painter, const ImageCanvas& canvas);
// Prints an image into a PDF file, scaled to fit an A4 page and centred at
// the top; false (with the reason in *error) when the file cannot be written.
bool PrintImageToPdf(const QImage& image, const QString& path, QString* error);
// The bytes of a one-page A4 PDF file of the picture, as vector graphics,
// as large as the page's margins allow, at the top of the page.
std::string PicturePdfBytes(const ImageCanvas& canvas);

// Export Plot: draws a picture of width x height pixels at dpi dots per inch
// with draw, in the given font, and encodes it as a file of the format
// "png", "svg" or "pdf" into *bytes. The picture is laid out at the size it
// has at 96 dpi, so a higher resolution gives the same figure with finer
// pixels. False when draw had nothing to draw or the format is unknown.
bool RenderPicture(const std::string& format, int width, int height, double dpi, const QFont& font,
                   const std::function<bool(Canvas&)>& draw, std::string* bytes);

}  // namespace zorvan
