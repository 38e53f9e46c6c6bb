// A plot canvas that draws into a grey-scale image in memory, without any
// window system: the batch front end's plot window. The image can be written
// as a PNG file (what Copy to Clipboard places) or as a one-page PDF (what
// Print prints).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/platform.h"

namespace zorvan {

class RasterCanvas : public Canvas {
 public:
  // The batch plot window's fixed size, in pixels.
  static constexpr int kDefaultWidth = 800;
  static constexpr int kDefaultHeight = 550;

  explicit RasterCanvas(int width = kDefaultWidth, int height = kDefaultHeight);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Row-major grey values, 0 black and 255 white.
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
  std::uint8_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

  void Erase() override;
  void SetWindow(double left, double top, double right, double bottom) override;
  void SetDashed(bool dashed) override;
  void Line(double x1, double y1, double x2, double y2) override;
  void Rect(double x1, double y1, double x2, double y2) override;
  void Point(double x, double y) override;
  // Text in a built-in 5 x 7 pixel font drawn twice its size; characters it
  // does not have are drawn as an empty box.
  void Text(double x, double y, const std::string& text) override;

  // Width and height of one character cell of the text, in pixels.
  static constexpr int kCharAdvance = 12;
  static constexpr int kCharHeight = 16;

 private:
  bool Map(double x, double y, double& px, double& py) const;
  void Plot(int x, int y);
  void PixelLine(double ax, double ay, double bx, double by);

  int width_, height_;
  std::vector<std::uint8_t> pixels_;
  double left_ = 0, top_ = 0, right_ = 1, bottom_ = 1;
  bool pixelUnits_ = true;
  bool dashed_ = false;
  int dashPhase_ = 0;
};

// The image as the bytes of a PNG file (8-bit grey, compressed).
std::string PngFile(const RasterCanvas& canvas);
// The image as the bytes of a one-page A4 PDF file, as large as the page's
// margins allow, at the top of the page.
std::string PdfFile(const RasterCanvas& canvas);

// The zlib stream (RFC 1950) of data, compressed with the fixed Huffman
// codes; exposed for the tests.
std::string ZlibCompress(const std::string& data);

}  // namespace zorvan
