/*
 * Records drawing calls as a list of operations in pixel coordinates and replays that list through
 * a QPainter, so one picture can go to the screen image, a PNG, an SVG or a PDF page. The drawing
 * methods map user coordinates to pixels when called, drop or limit what falls too far outside,
 * and append to the list; Render later paints it in recorded order, with pen, clip and
 * antialiasing changes as entries of their own. A new size or pixel ratio waits until Erase, which
 * starts an empty picture with it. The free functions at the end scale a picture or image onto
 * pages and encode it.
 */
#include "figures/image_canvas.h"

#include <QBuffer>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPen>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

#include "app/clip_segment.h"

namespace zorvan {

namespace {

// Coordinates far outside the picture are clipped in double precision before
// they reach the painter, whose fixed-point raster cannot hold them. The
// margin keeps clipped ends well outside the visible area.
constexpr double kMargin = 4.0;

QColor ToQColor(Colour c) { return QColor(c.r, c.g, c.b); }

QString ToQString(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The font with its size in pixels (as the screen shows it), so that a
// picture painted on a printer or a vector file keeps its proportions.
QFont PixelSized(const QFont& font) {
  // pixelSize() is -1 for a font whose size was given in points; QFontInfo then supplies the pixel
  // size actually used on screen.
  if (font.pixelSize() > 0) return font;
  QFont f = font;
  f.setPixelSize(std::max(1, QFontInfo(font).pixelSize()));
  return f;
}

}  // namespace

// The size is raised to at least 1 by 1 here and in SetSize, so later divisions by the picture's
// width and height cannot be divisions by zero.
ImageCanvas::ImageCanvas(QSize size, qreal devicePixelRatio)
    : size_(size.expandedTo(QSize(1, 1))),
      dpr_(devicePixelRatio > 0 ? devicePixelRatio : 1.0),
      picture_(size_),
      pictureDpr_(dpr_),
      font_(PixelSized(QGuiApplication::font())) {
  Erase();
}

// Stores the size for the next picture only. Operations already recorded are in pixels of the
// current picture, so picture_ and pictureDpr_ stay as they are until Erase takes the new values
// over.
void ImageCanvas::SetSize(QSize size, qreal devicePixelRatio) {
  size_ = size.expandedTo(QSize(1, 1));
  dpr_ = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
}

// The font is not recorded as an operation: one font applies to every text of the list at Render
// time. Text positions already shifted by AlignedText were computed with the font of that moment
// and are not recomputed.
void ImageCanvas::SetFont(const QFont& font) { font_ = PixelSized(font); }

// Repaints only after a change to the list, and keeps the same QImage while the device size and
// ratio are unchanged. A picture 301 wide at ratio 1.5 gives 451.5, hence 452 device pixels. The
// returned reference is to the cached member, so a later call can change its contents.
const QImage& ImageCanvas::Image() {
  if (imageStale_) {
    const QSize device(std::max(1, static_cast<int>(std::lround(picture_.width() * pictureDpr_))),
                       std::max(1, static_cast<int>(std::lround(picture_.height() * pictureDpr_))));
    if (image_.size() != device || image_.devicePixelRatio() != pictureDpr_) {
      image_ = QImage(device, QImage::Format_RGB32);
      // With the ratio set on the image, the painter works in logical pixels, the unit of the
      // recorded coordinates.
      image_.setDevicePixelRatio(pictureDpr_);
    }
    image_.fill(Qt::white);
    QPainter p(&image_);
    Render(p);
    imageStale_ = false;
  }
  return image_;
}

// Only texts can enlarge the bounds; lines and markers that cross the window's edge do not. The
// result is rounded outward to whole pixels.
QRectF ImageCanvas::WholeBounds() const {
  const QRectF window(QPointF(0, 0), QSizeF(picture_));
  QRectF bounds = window;
  const QFontMetricsF fm(font_);
  for (const Op& op : ops_)
    if (op.kind == Kind::Text) bounds |= QRectF(op.a, op.b, fm.horizontalAdvance(op.text), fm.height());
  // Texts are kept only near the window; the whole picture never grows
  // beyond a window's size on each side.
  return bounds
      .intersected(window.adjusted(-window.width(), -window.height(), window.width(), window.height()))
      .toAlignedRect();
}

QImage ImageCanvas::WholeImage(qreal devicePixelRatio) const {
  const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  const QRectF bounds = WholeBounds();
  QImage image(std::max(1, static_cast<int>(std::lround(bounds.width() * dpr))),
               std::max(1, static_cast<int>(std::lround(bounds.height() * dpr))), QImage::Format_RGB32);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::white);
  QPainter p(&image);
  // Moves the leftmost and topmost text into the image: with a label starting at x = -20 the
  // bounds begin at -20 and everything is painted 20 pixels further right.
  p.translate(-bounds.topLeft());
  Render(p);
  return image;
}

// Starts from a fixed state (black pen of width 1, no brush, shapes not antialiased), whatever the
// painter had before. Erase resets its own pen fields to the same black and width 1, so a solid
// default pen needs no entry in the list. The caller's transformation is kept, which is how the
// export functions scale the picture.
void ImageCanvas::Render(QPainter& p) const {
  p.save();
  p.setFont(font_);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setPen(QPen(Qt::black, 1.0));
  p.setBrush(Qt::NoBrush);
  const QFontMetricsF fm(font_);
  for (const Op& op : ops_) {
    switch (op.kind) {
      case Kind::Line:
        p.drawLine(QPointF(op.a, op.b), QPointF(op.c, op.d));
        break;
      case Kind::Rect:
        // The corners come from mapped user coordinates, and a window whose axis runs upward or
        // leftward swaps them; normalized() puts them back in order.
        p.drawRect(QRectF(QPointF(op.a, op.b), QPointF(op.c, op.d)).normalized());
        break;
      case Kind::Point:
        p.drawPoint(QPointF(op.a, op.b));
        break;
      case Kind::Text:
        // The recorded position is the top of the text, while drawText takes the baseline, hence
        // the added ascent.
        p.drawText(QPointF(op.a, op.b + fm.ascent()), op.text);
        break;
      case Kind::Pen: {
        QPen pen(op.colour, op.a);
        if (op.b != 0.0) {
          pen.setStyle(Qt::CustomDashLine);
          // Dash lengths are multiples of the pen width: at width 2 the dashes are 8 pixels long
          // with gaps of 6.
          pen.setDashPattern({4.0, 3.0});
        }
        p.setPen(pen);
        break;
      }
      case Kind::Antialias:
        p.setRenderHint(QPainter::Antialiasing, op.a != 0.0);
        break;
      case Kind::Marker: {
        const QPointF c(op.a, op.b);
        // The recorded size is the full width of the marker. For size 10, r is 5, and the triangle
        // has its tip 5 above the centre and its base 4 below it. With no brush set, the shapes
        // are outlines in the current pen.
        const double r = op.c / 2;
        switch (static_cast<MarkerShape>(op.shape)) {
          case MarkerShape::Circle:
            p.drawEllipse(c, r, r);
            break;
          case MarkerShape::Square:
            p.drawRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
            break;
          case MarkerShape::Triangle: {
            const QPointF tri[3] = {
                {c.x(), c.y() - r}, {c.x() + r, c.y() + r * 0.8}, {c.x() - r, c.y() + r * 0.8}};
            p.drawPolygon(tri, 3);
            break;
          }
          case MarkerShape::Diamond: {
            const QPointF dia[4] = {
                {c.x(), c.y() - r}, {c.x() + r, c.y()}, {c.x(), c.y() + r}, {c.x() - r, c.y()}};
            p.drawPolygon(dia, 4);
            break;
          }
          case MarkerShape::Cross:
            p.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
            p.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
            break;
        }
        break;
      }
      case Kind::Fill:
        p.fillRect(QRectF(QPointF(op.a, op.b), QPointF(op.c, op.d)).normalized(), op.colour);
        break;
      case Kind::Clip:
        p.setClipRect(QRectF(QPointF(op.a, op.b), QPointF(op.c, op.d)).normalized());
        break;
      case Kind::NoClip:
        p.setClipping(false);
        break;
    }
  }
  p.restore();
}

void ImageCanvas::Add(Op op) {
  ops_.push_back(std::move(op));
  // Marked stale before the callback, so that a listener which asks for Image() at once gets the
  // new operation too.
  imageStale_ = true;
  if (changed) changed();
}

// Drops every recorded operation, including clips and antialiasing, so these must be set again for
// the next picture.
void ImageCanvas::Erase() {
  ops_.clear();
  picture_ = size_;
  pictureDpr_ = dpr_;
  colour_ = Qt::black;
  width_ = 1.0;
  // An erased window keeps its coordinate system and its line style, as the
  // drawing surface does.
  if (dashed_) PenOp();
  imageStale_ = true;
  if (changed) changed();
}

// Affects later calls only: operations already in the list hold pixels and stay where they are.
// Right may be less than left and bottom less than top, which simply reverses the axis.
void ImageCanvas::SetWindow(double left, double top, double right, double bottom) {
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  pixelUnits_ = false;
}

// Guards the divisions in Px and Py: a window of zero width or height, or with an infinite or NaN
// edge, has no mapping, and the drawing methods then record nothing.
bool ImageCanvas::Mappable() const {
  if (pixelUnits_) return true;
  return std::isfinite(left_) && std::isfinite(right_) && std::isfinite(top_) && std::isfinite(bottom_) &&
         right_ != left_ && bottom_ != top_;
}

// With left 0.3, right -0.3 and a picture 600 wide, x = 0 gives -0.3 / -0.6 * 600 = 300, the
// middle.
double ImageCanvas::Px(double x) const {
  if (pixelUnits_) return x;
  return (x - left_) / (right_ - left_) * picture_.width();
}

double ImageCanvas::Py(double y) const {
  if (pixelUnits_) return y;
  return (y - top_) / (bottom_ - top_) * picture_.height();
}

// The inverse of Px and Py. In pixel units or without a valid window it returns false and leaves x
// and y untouched; if the result is not finite it also returns false, but x and y have been
// written.
bool ImageCanvas::PixelToUser(double px, double py, double& x, double& y) const {
  if (pixelUnits_ || !Mappable()) return false;
  x = left_ + px / picture_.width() * (right_ - left_);
  y = top_ + py / picture_.height() * (bottom_ - top_);
  return std::isfinite(x) && std::isfinite(y);
}

// Each entry carries the whole pen (width, dashes and colour), because Render builds a new QPen
// from it and keeps nothing of the previous one.
void ImageCanvas::PenOp() {
  Op op{Kind::Pen};
  op.a = width_;
  op.b = dashed_ ? 1.0 : 0.0;
  op.colour = colour_;
  Add(std::move(op));
}

void ImageCanvas::SetDashed(bool dashed) {
  if (dashed == dashed_) return;
  dashed_ = dashed;
  PenOp();
}

void ImageCanvas::SetPen(Colour colour, double width) {
  const QColor c = ToQColor(colour);
  if (c == colour_ && width == width_) return;
  colour_ = c;
  // A zero, negative or non-finite width becomes 1.
  width_ = width > 0 && std::isfinite(width) ? width : 1.0;
  PenOp();
}

void ImageCanvas::SetAntialiasing(bool on) {
  Op op{Kind::Antialias};
  op.a = on ? 1.0 : 0.0;
  Add(std::move(op));
}

void ImageCanvas::Line(double x1, double y1, double x2, double y2) {
  if (!Mappable()) return;
  double ax = Px(x1), ay = Py(y1), bx = Px(x2), by = Py(y2);
  const double w = picture_.width(), h = picture_.height();
  // Finite arguments can still overflow in the mapping when the window is very narrow, so the
  // mapped values are tested, not the arguments.
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
  // The limits reach four picture sizes beyond each edge: for a width of 500, from -2000 to 2500.
  if (!ClipSegment(ax, ay, bx, by, -kMargin * w, -kMargin * h, (1 + kMargin) * w, (1 + kMargin) * h)) return;
  Add({Kind::Line, ax, ay, bx, by});
}

void ImageCanvas::Rect(double x1, double y1, double x2, double y2) {
  if (!Mappable()) return;
  const double w = picture_.width(), h = picture_.height();
  // Clamping is enough for an upright rectangle: a side within the margin keeps its place, and one
  // beyond it moves to the margin, still out of sight.
  auto clampX = [&](double v) { return std::clamp(v, -kMargin * w, (1 + kMargin) * w); };
  auto clampY = [&](double v) { return std::clamp(v, -kMargin * h, (1 + kMargin) * h); };
  const double ax = Px(x1), ay = Py(y1), bx = Px(x2), by = Py(y2);
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
  Add({Kind::Rect, clampX(ax), clampY(ay), clampX(bx), clampY(by)});
}

void ImageCanvas::FillRect(double x1, double y1, double x2, double y2, Colour colour) {
  if (!Mappable()) return;
  const double w = picture_.width(), h = picture_.height();
  const double ax = Px(x1), ay = Py(y1), bx = Px(x2), by = Py(y2);
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
  // A fill has no outline, so one picture size of overhang suffices; it also covers the largest
  // area WholeBounds can return.
  Op op{Kind::Fill, std::clamp(ax, -w, 2 * w), std::clamp(ay, -h, 2 * h), std::clamp(bx, -w, 2 * w),
        std::clamp(by, -h, 2 * h)};
  op.colour = ToQColor(colour);
  Add(std::move(op));
}

// If the window has no mapping or a corner is not finite, nothing is recorded and the previous
// clip stays in force.
void ImageCanvas::SetClip(double x1, double y1, double x2, double y2) {
  if (!Mappable()) return;
  const double w = picture_.width(), h = picture_.height();
  const double ax = Px(x1), ay = Py(y1), bx = Px(x2), by = Py(y2);
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
  Add({Kind::Clip, std::clamp(ax, -w, 2 * w), std::clamp(ay, -h, 2 * h), std::clamp(bx, -w, 2 * w),
       std::clamp(by, -h, 2 * h)});
}

void ImageCanvas::ClearClip() { Add({Kind::NoClip}); }

void ImageCanvas::Point(double x, double y) {
  if (!Mappable()) return;
  const double px = Px(x), py = Py(y);
  // Written as a negated test so that NaN, for which every comparison is false, is rejected as
  // well.
  if (!(px >= -1 && px <= picture_.width() + 1 && py >= -1 && py <= picture_.height() + 1)) return;
  Add({Kind::Point, px, py});
}

void ImageCanvas::Marker(double x, double y, MarkerShape shape, double size) {
  if (!Mappable() || !(size > 0) || size > 100) return;
  const double px = Px(x), py = Py(y);
  // The slack of a full marker size keeps markers whose centre lies outside but whose edge still
  // shows.
  if (!(px >= -size && px <= picture_.width() + size && py >= -size && py <= picture_.height() + size))
    return;
  Op op{Kind::Marker, px, py, size};
  op.shape = static_cast<int>(shape);
  Add(std::move(op));
}

void ImageCanvas::Text(double x, double y, const std::string& text) {
  if (!Mappable() || text.empty()) return;
  const double px = Px(x), py = Py(y);
  if (!TextAnchorKept(px, py)) return;
  Op op{Kind::Text, px, py};
  op.text = ToQString(text);
  Add(std::move(op));
}

// h and v choose which part of the text lies on the point: negative the left or top, 0 the centre,
// positive the right or bottom. The shift is made in pixels after mapping, so a text 40 wide moves
// left by 20 for h = 0 and by 40 for h = 1, whatever the user scale.
void ImageCanvas::AlignedText(double x, double y, const std::string& text, int h, int v) {
  if (!Mappable() || text.empty()) return;
  const QFontMetricsF fm(font_);
  const QString s = ToQString(text);
  double px = Px(x), py = Py(y);
  if (!std::isfinite(px) || !std::isfinite(py)) return;
  if (h == 0) px -= fm.horizontalAdvance(s) / 2;
  if (h > 0) px -= fm.horizontalAdvance(s);
  if (v == 0) py -= fm.height() / 2;
  if (v > 0) py -= fm.height();
  if (!TextAnchorKept(px, py)) return;
  Op op{Kind::Text, px, py};
  op.text = s;
  Add(std::move(op));
}

bool ImageCanvas::TextAnchorKept(double px, double py) const {
  // Texts up to a window's size beyond its edges are kept: the window shows
  // what falls inside, the whole picture (the clipboard's) all of them.
  const double w = picture_.width(), h = picture_.height();
  // The test is on the top left corner, after any alignment shift; for a width of 400 it may lie
  // from -400 to 800. NaN fails it.
  return px >= -w && px <= 2 * w && py >= -h && py <= 2 * h;
}

// In pixels, not in the user units of SetWindow.
double ImageCanvas::TextWidth(const std::string& text) const {
  return QFontMetricsF(font_).horizontalAdvance(ToQString(text));
}

double ImageCanvas::TextHeight() const { return QFontMetricsF(font_).height(); }

bool WritePng(const QImage& image, const QString& path, QString* error) {
  QImageWriter writer(path, "png");
  if (writer.write(image)) return true;
  if (error) *error = writer.errorString();
  return false;
}

namespace {

// The explicit length matters: image and PDF data contain zero bytes, at which a plain C string
// would end.
std::string ToBytes(const QByteArray& a) { return std::string(a.constData(), static_cast<size_t>(a.size())); }

// The margins leave 180 by 267 mm, about 2126 by 3154 dots at 300 dpi, for the picture.
void SetUpA4(QPdfWriter& writer) {
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
  writer.setResolution(300);
  writer.setCreator(QStringLiteral("Zorvan"));
}

}  // namespace

std::string PngBytes(const QImage& image) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  writer.write(image);
  return ToBytes(data);
}

bool PrintImageToPdf(const QImage& image, const QString& path, QString* error) {
  {
    // QPdfWriter reports nothing when it cannot open its file: try it first.
    QFile probe(path);
    // Opening for writing creates the file or empties an existing one. The probe closes at the end
    // of its block, before the writer opens the same path.
    if (!probe.open(QIODevice::WriteOnly)) {
      if (error) *error = probe.errorString();
      return false;
    }
  }
  QPdfWriter writer(path);
  SetUpA4(writer);
  QPainter p;
  if (!p.begin(&writer)) {
    if (error) *error = QStringLiteral("cannot start printing");
    return false;
  }
  DrawImageOnPage(p, image);
  p.end();
  return true;
}

std::string PicturePdfBytes(const ImageCanvas& canvas) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  {
    // The inner block ends the painter and then the writer, which completes the PDF, before the
    // bytes are copied out.
    QPdfWriter writer(&buffer);
    SetUpA4(writer);
    QPainter p(&writer);
    DrawPictureOnPage(p, canvas);
  }
  return ToBytes(data);
}

void DrawImageOnPage(QPainter& painter, const QImage& image) {
  const QRect page = painter.viewport();
  // The largest size that fits the page with the proportions kept, centred across and placed at
  // the top. An image of 1000 by 2000 on a page of 2000 by 3000 becomes 1500 by 3000, 250 from the
  // left.
  const QSize target = image.size().scaled(page.size(), Qt::KeepAspectRatio);
  painter.drawImage(QRect(QPoint(page.left() + (page.width() - target.width()) / 2, page.top()), target),
                    image);
}

// Placed like DrawImageOnPage, but the operations are replayed under a scaled painter instead of
// drawing finished pixels, so lines and text are drawn at the page's resolution.
void DrawPictureOnPage(QPainter& painter, const ImageCanvas& canvas) {
  const QRect page = painter.viewport();
  const QSizeF picture(canvas.PictureSize());
  const QSizeF target = picture.scaled(QSizeF(page.size()), Qt::KeepAspectRatio);
  painter.save();
  painter.translate(page.left() + (page.width() - target.width()) / 2, page.top());
  painter.scale(target.width() / picture.width(), target.height() / picture.height());
  // Set after translate and scale, so the rectangle is in picture coordinates; it hides texts
  // recorded beyond the picture's edges.
  painter.setClipRect(QRectF(QPointF(0, 0), picture));
  canvas.Render(painter);
  painter.restore();
}

// width and height are output pixels at dpi. On any false return *bytes is left unchanged; an
// unknown format is refused before draw is called.
bool RenderPicture(const std::string& format, int width, int height, double dpi, const QFont& font,
                   const std::function<bool(Canvas&)>& draw, std::string* bytes) {
  if (width < 1 || height < 1 || !(dpi > 0)) return false;
  if (format != "png" && format != "svg" && format != "pdf") return false;
  // The picture is laid out at its size at 96 dpi and painted at the
  // resolution asked for.
  const double scale = dpi / 96.0;
  // 1200 pixels at 300 dpi give a scale of 3.125 and a layout 384 wide, so fonts and pen widths
  // keep their proportions to the picture at any resolution.
  const QSize layout(std::max(1, static_cast<int>(std::lround(width / scale))),
                     std::max(1, static_cast<int>(std::lround(height / scale))));
  ImageCanvas canvas(layout, 1.0);
  canvas.SetFont(font);
  canvas.Erase();
  if (!draw(canvas)) return false;
  // Taken from the rounded layout, not from scale, so that the picture fills the output exactly:
  // 1001 pixels at 300 dpi round to a layout of 320, and sx is 3.128 instead of 3.125.
  const double sx = width / static_cast<double>(layout.width());
  const double sy = height / static_cast<double>(layout.height());
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  if (format == "png") {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // PNG stores its resolution per metre; 300 dpi becomes 11811.
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    {
      QPainter p(&image);
      p.scale(sx, sy);
      canvas.Render(p);
    }
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) return false;
  } else if (format == "svg") {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(width, height));
    svg.setViewBox(QRect(0, 0, width, height));
    svg.setResolution(static_cast<int>(std::lround(dpi)));
    svg.setTitle(QStringLiteral("Zorvan plot"));
    QPainter p;
    if (!p.begin(&svg)) return false;
    p.fillRect(QRect(0, 0, width, height), Qt::white);
    p.scale(sx, sy);
    canvas.Render(p);
    // Ending the painter finishes the SVG document in the buffer, which must happen before the
    // bytes are copied below.
    p.end();
  } else {
    QPdfWriter pdf(&buffer);
    pdf.setCreator(QStringLiteral("Zorvan"));
    pdf.setTitle(QStringLiteral("Zorvan plot"));
    pdf.setResolution(static_cast<int>(std::lround(dpi)));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Page sizes are in points of 1/72 inch: 1200 pixels at 300 dpi make 288 points. ExactMatch
    // keeps Qt from substituting a standard paper size that is close.
    pdf.setPageSize(QPageSize(QSizeF(width / dpi * 72.0, height / dpi * 72.0), QPageSize::Point,
                              QStringLiteral("Plot"), QPageSize::ExactMatch));
    QPainter p;
    if (!p.begin(&pdf)) return false;
    // The scale comes from the page as the writer reports it, since conversion to points and back
    // can round it away from width and height.
    const QRect page = p.viewport();
    p.scale(page.width() / static_cast<double>(layout.width()),
            page.height() / static_cast<double>(layout.height()));
    canvas.Render(p);
    p.end();
  }
  *bytes = ToBytes(data);
  return true;
}

}  // namespace zorvan
