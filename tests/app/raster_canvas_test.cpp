// The in-memory plot canvas of the batch front end: where its lines, boxes,
// points and texts land, and the structure of the PNG and PDF files it
// writes. (The files are decoded by independent readers in the Qt tests.)
#include "app/raster_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "app/app_state.h"
#include "app/plot.h"
#include "app/recording_platform.h"
#include "app/state.h"

namespace zorvan {
namespace {

int Ink(const RasterCanvas& c, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (x >= 0 && y >= 0 && x < c.Width() && y < c.Height() && c.At(x, y) == 0) ++n;
  return n;
}

TEST(RasterCanvas, UserCoordinatesMapOntoPixels) {
  RasterCanvas c(100, 50);
  // x from 10 (left) to -10 (right), y from 5 (top) to -5 (bottom): one unit
  // is 5 pixels across and 5 pixels down.
  c.SetWindow(10, 5, -10, -5);
  c.Point(10, 5);  // the top-left corner
  EXPECT_EQ(c.At(0, 0), 0);
  c.Point(0, 0);  // the centre
  EXPECT_EQ(c.At(50, 25), 0);
  EXPECT_EQ(Ink(c, 0, 0, 99, 49), 2);

  c.Erase();
  EXPECT_EQ(Ink(c, 0, 0, 99, 49), 0);
  // A horizontal line through y = 0 from x = 8 to x = -8: pixels 10 .. 90.
  c.Line(8, 0, -8, 0);
  EXPECT_EQ(Ink(c, 0, 25, 99, 25), 81);
  EXPECT_EQ(c.At(10, 25), 0);
  EXPECT_EQ(c.At(90, 25), 0);
  EXPECT_EQ(Ink(c, 0, 0, 99, 24) + Ink(c, 0, 26, 99, 49), 0);

  // A rectangle outline: its four sides, nothing inside.
  c.Erase();
  c.Rect(4, 2, -4, -2);  // pixels 30 .. 70 across, 15 .. 35 down
  EXPECT_EQ(Ink(c, 30, 15, 70, 15), 41);
  EXPECT_EQ(Ink(c, 30, 35, 70, 35), 41);
  EXPECT_EQ(Ink(c, 30, 15, 30, 35), 21);
  EXPECT_EQ(Ink(c, 70, 15, 70, 35), 21);
  EXPECT_EQ(Ink(c, 31, 16, 69, 34), 0);
}

TEST(RasterCanvas, DashedLinesHaveGapsAndSolidLinesNone) {
  RasterCanvas c(100, 10);
  c.SetDashed(true);
  c.Line(0, 2, 69, 2);  // 70 pixels: ten dashes of 4 with gaps of 3
  EXPECT_EQ(Ink(c, 0, 2, 99, 2), 40);
  EXPECT_EQ(c.At(0, 2), 0);
  EXPECT_EQ(c.At(3, 2), 0);
  EXPECT_EQ(c.At(4, 2), 255);
  EXPECT_EQ(c.At(7, 2), 0);
  c.SetDashed(false);
  c.Line(0, 5, 69, 5);
  EXPECT_EQ(Ink(c, 0, 5, 99, 5), 70);
}

TEST(RasterCanvas, CoordinatesFarOutsideAreClippedNotDrawnForEver) {
  RasterCanvas c(200, 100);
  c.SetWindow(0, 1, 1, 0);
  // A line from far left to far right at mid-height still crosses the image.
  c.Line(-1e300, 0.5, 1e300, 0.5);
  EXPECT_EQ(Ink(c, 0, 50, 199, 50), 200);
  // Entirely outside: nothing.
  c.Erase();
  c.Line(2, 2, 3, 3);
  c.Point(-5, 0.5);
  c.Rect(5, 5, 6, 6);
  c.Text(1e300, 0.5, "far");
  EXPECT_EQ(Ink(c, 0, 0, 199, 99), 0);
  // A window without width draws nothing instead of dividing by zero.
  c.SetWindow(1, 1, 1, 0);
  c.Line(0, 0, 1, 1);
  EXPECT_EQ(Ink(c, 0, 0, 199, 99), 0);
}

TEST(RasterCanvas, EndsNearTheDoubleLimitStillGiveTheSegmentThatCrossesTheImage) {
  // In pixel units. Ends whose distance is past the double range, and a
  // diagonal whose crossing points carry rounding errors far larger than the
  // image: each draws at most one pixel per column and row of the image, and
  // the straight lines land where they cross.
  RasterCanvas c(200, 100);
  c.Line(-1.7e308, 10, 1.7e308, 10);
  EXPECT_EQ(Ink(c, 0, 10, 199, 10), 200);
  EXPECT_EQ(Ink(c, 0, 0, 199, 99), 200);
  c.Erase();
  c.Line(50, -1.7e308, 50, 1.7e308);
  EXPECT_EQ(Ink(c, 50, 0, 50, 99), 100);
  EXPECT_EQ(Ink(c, 0, 0, 199, 99), 100);
  c.Erase();
  c.Line(-1e300, -1e300, 1e300, 1e300);
  c.Line(-1.7e308, -1.7e308, 1.7e308, 1.6e308);
  EXPECT_LE(Ink(c, 0, 0, 199, 99), 2 * (200 + 100));
}

TEST(RasterCanvas, TextStartsAtItsTopLeftCorner) {
  RasterCanvas c(200, 60);
  c.Text(20, 10, "E /V");
  // Four character cells from x = 20, y = 10; a blank leaves its cell empty.
  const int advance = RasterCanvas::kCharAdvance, height = RasterCanvas::kCharHeight;
  EXPECT_GT(Ink(c, 20, 10, 20 + advance - 1, 10 + height - 1), 20);                    // E
  EXPECT_EQ(Ink(c, 20 + advance, 10, 20 + 2 * advance - 1, 10 + height - 1), 0);       // blank
  EXPECT_GT(Ink(c, 20 + 2 * advance, 10, 20 + 4 * advance - 1, 10 + height - 1), 20);  // "/V"
  EXPECT_EQ(Ink(c, 0, 0, 199, 9), 0);
  EXPECT_EQ(Ink(c, 0, 0, 19, 59), 0);
  EXPECT_EQ(Ink(c, 0, 10 + height, 199, 59), 0);
  // A character the font lacks is a box, not nothing.
  c.Erase();
  c.Text(0, 0, "\xCE\xA9");
  EXPECT_GT(Ink(c, 0, 0, 2 * advance, height), 20);
}

TEST(RasterCanvas, PngFileStructure) {
  RasterCanvas c(37, 11);
  c.Line(0, 0, 36, 10);
  const std::string png = PngFile(c);
  ASSERT_GT(png.size(), 8u + 25u + 12u + 12u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // IHDR: 13 bytes, width, height, 8-bit grey.
  EXPECT_EQ(png.substr(8, 8), std::string("\0\0\0\x0dIHDR", 8));
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x25\0\0\0\x0b", 8));
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 0);
  EXPECT_EQ(png.substr(png.size() - 12), std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12));
}

TEST(RasterCanvas, PdfFileHasAConsistentCrossReference) {
  RasterCanvas c(80, 55);
  c.Rect(5, 5, 70, 50);
  const std::string pdf = PdfFile(c);
  EXPECT_EQ(pdf.substr(0, 8), "%PDF-1.4");
  EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
  const size_t sx = pdf.rfind("startxref\n");
  ASSERT_NE(sx, std::string::npos);
  const size_t xref = std::strtoul(pdf.c_str() + sx + 10, nullptr, 10);
  ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
  // Every object's offset points at "N 0 obj".
  size_t line = pdf.find('\n', pdf.find('\n', xref + 5) + 1) + 1;  // past "0 N" and the free entry
  for (int obj = 1; obj <= 6; ++obj, line += 20) {
    const size_t off = std::strtoul(pdf.c_str() + line, nullptr, 10);
    EXPECT_EQ(pdf.compare(off, std::to_string(obj).size() + 6, std::to_string(obj) + " 0 obj"), 0) << obj;
  }
  EXPECT_NE(pdf.find("/Width 80 /Height 55"), std::string::npos);
  EXPECT_NE(pdf.find("/Im1 Do"), std::string::npos);
}

TEST(RasterCanvas, DrawPlotOnTheRasterCanvasLeavesAPicture) {
  // The batch plot: DrawPlot through a platform whose canvas is a raster.
  struct RasterPlatform : RecordingPlatform {
    RasterCanvas raster;
    Canvas& PlotCanvas() override { return raster; }
  } p;
  State st(p);
  InitState(st);
  for (int i = 1; i <= 121; ++i) {
    st.cs.EData(i) = i <= 61 ? 0.3 - 0.01 * (i - 1) : -0.3 + 0.01 * (i - 61);
    st.cs.IData(i, 1) = (i <= 61 ? 1e-5 : -1e-5) * (1.0 - std::abs(i - 30.0) / 60.0);
  }
  st.ps.NData = 121;
  st.ps.FirstIndex = 1;
  st.ps.LastIndex = 121;
  st.ps.CurveCount = 1;
  DrawPlot(st);
  ASSERT_TRUE(p.messages.empty());
  const RasterCanvas& c = p.raster;
  // The frame's top and bottom are the longest solid runs; they span 1/12 ..
  // 11/12 of the width (the window is 1.2 times the data range either side).
  int bestStart = 0, bestLen = 0;
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0, run = 0; x < c.Width(); ++x) {
      run = c.At(x, y) == 0 ? run + 1 : 0;
      if (run > bestLen) {
        bestLen = run;
        bestStart = x - run + 1;
      }
    }
  EXPECT_NEAR(bestStart, c.Width() / 12.0, 2);
  EXPECT_NEAR(bestStart + bestLen - 1, c.Width() * 11 / 12.0, 2);
  const int ink = Ink(c, 0, 0, c.Width() - 1, c.Height() - 1);
  EXPECT_GT(ink, 2000);
  EXPECT_LT(ink, c.Width() * c.Height() / 4);
}

}  // namespace
}  // namespace zorvan
