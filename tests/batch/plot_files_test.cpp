// The plot as files from a script -- Copy to Clipboard (PNG), Print (PDF) and
// Export Plot (PNG, SVG, PDF) -- read back by independent decoders (Qt's PNG
// reader, an XML parser), the readable colour style's pixels, and the
// mapping from the window's pixels to data that the mouse zoom relies on.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/plot.h"
#include "batch_fixture.h"

namespace zorvan {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

QImage DecodePng(const std::string& bytes) {
  QImage image;
  image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "PNG");
  return image;
}

// Share of pixels that are neither white nor a shade of grey.
double ColouredShare(const QImage& image) {
  long coloured = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60)
        ++coloured;
    }
  return static_cast<double>(coloured) / (static_cast<double>(image.width()) * image.height());
}

double DarkShare(const QImage& image) {
  long dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  return static_cast<double>(dark) / (static_cast<double>(image.width()) * image.height());
}

// PDF pages, counted by their page objects.
int PdfPages(const std::string& pdf) {
  return static_cast<int>(QString::fromLatin1(QByteArray::fromStdString(pdf))
                              .count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

class PlotFiles : public ::testing::Test {
 protected:
  Batch b;
  std::string Temp(const std::string& name) {
    const std::string path = ::testing::TempDir() + "zorvan_plot_" + name;
    std::remove(path.c_str());
    return path;
  }
};

TEST_F(PlotFiles, CopyWritesPngAndPrintWritesPdfOfTheDrawnPlot) {
  const std::string png = Temp("copy.png"), pdf = Temp("print.pdf");
  ASSERT_EQ(b.Run("set ComboScan cycle\nmnuSimulate\nmnuCopyto " + png + "\nmnuPrint " + pdf + "\n"), 0)
      << b.err.str();

  const QImage image = DecodePng(ReadAll(png));
  ASSERT_FALSE(image.isNull());
  // The window's picture, with at most a line of text more where a label
  // reaches beyond its bottom edge.
  EXPECT_EQ(image.width(), BatchPlatform::kPlotWidth);
  EXPECT_GE(image.height(), BatchPlatform::kPlotHeight);
  EXPECT_LE(image.height(), BatchPlatform::kPlotHeight + 20);
  // Black lines and text on white: some ink, far from a filled picture.
  EXPECT_GT(DarkShare(image), 0.003);
  EXPECT_LT(DarkShare(image), 0.3);
  EXPECT_EQ(ColouredShare(image), 0.0);  // the classic style is black on white

  const std::string pdfBytes = ReadAll(pdf);
  EXPECT_EQ(pdfBytes.substr(0, 5), "%PDF-");
  EXPECT_EQ(PdfPages(pdfBytes), 1);
  // Drawn as lines and text, not as an embedded picture.
  EXPECT_EQ(pdfBytes.find("/Subtype /Image"), std::string::npos);
}

TEST_F(PlotFiles, CopyKeepsTextsBeyondTheWindowsEdges) {
  // Typed Y limits put the window's bottom above YMin (0.8 x YMin), so the
  // X-axis numbers and "E /V" lie below the window: the copy grows to hold
  // them.
  const std::string png = Temp("whole.png");
  ASSERT_EQ(b.Run("set ComboScan cycle\nmnuSimulate\nclick Yauto\nset YminText -3e-5\nset YmaxText 3e-5\n"
                  "mnuPlot\nmnuCopyto " +
                  png + "\n"),
            0)
      << b.err.str();
  const QImage image = DecodePng(ReadAll(png));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), BatchPlatform::kPlotWidth);
  EXPECT_GT(image.height(), BatchPlatform::kPlotHeight + 10);
}

TEST_F(PlotFiles, ExportWritesEachFormatAtTheChosenSize) {
  const std::string png = Temp("e.png"), svg = Temp("e.svg"), pdf = Temp("e.PDF");
  ASSERT_EQ(b.Run("mnuSimulate\nset txtExportWidth 1600\nset txtExportHeight 1000\nset txtExportDpi 192\n"
                  "mnuExportPlot " +
                  png + "\nmnuExportPlot " + svg + "\nmnuExportPlot " + pdf + "\n"),
            0)
      << b.err.str();

  const QImage image = DecodePng(ReadAll(png));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(1600, 1000));
  EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 192, 0.5);
  EXPECT_GT(DarkShare(image), 0.003);

  // The SVG parses as XML from its root svg element to the end, with the
  // figure's size and some drawing in it.
  const QByteArray svgBytes = QByteArray::fromStdString(ReadAll(svg));
  QXmlStreamReader xml(svgBytes);
  int elements = 0, paths = 0;
  QString root, width;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (elements++ == 0)
      root = xml.name().toString(), width = xml.attributes().value(QStringLiteral("width")).toString();
    paths += xml.name() == QStringLiteral("path") || xml.name() == QStringLiteral("polyline");
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(root, QStringLiteral("svg"));
  EXPECT_TRUE(width.startsWith(QStringLiteral("211")))
      << width.toStdString();  // 1600 px at 192 dpi: 211.7 mm
  EXPECT_GT(paths, 10);

  // One PDF page of 1600 x 1000 pixels at 192 dpi: 600 x 375 points.
  const std::string pdfBytes = ReadAll(pdf);
  EXPECT_EQ(pdfBytes.substr(0, 5), "%PDF-");
  EXPECT_EQ(PdfPages(pdfBytes), 1);
  EXPECT_TRUE(
      QString::fromLatin1(QByteArray::fromStdString(pdfBytes))
          .contains(QRegularExpression(QStringLiteral("/MediaBox \\[0 0 600(\\.0*)? 375(\\.0*)?\\]"))));
}

TEST_F(PlotFiles, ExportRefusesWhatItCannotWrite) {
  struct Case {
    std::string lines, message;
  } cases[] = {
      {"mnuExportPlot " + Temp("x.gif"), "must end in .png, .svg or .pdf"},
      {"set txtExportWidth 12x\nmnuExportPlot " + Temp("x.png"), "Width (pixels) must be a whole number"},
      {"set txtExportDpi 0\nmnuExportPlot " + Temp("x.png"), "Resolution (dpi) must be a whole number"},
      {"mnuExportPlot " + ::testing::TempDir() + "no/such/folder/x.svg", "Cannot write file"},
  };
  for (const Case& c : cases) {
    Batch fresh;
    EXPECT_EQ(fresh.Run("mnuSimulate\n" + c.lines + "\n"), 1) << c.lines;
    EXPECT_NE(fresh.err.str().find(c.message), std::string::npos) << c.lines << ": " << fresh.err.str();
  }
  // Nothing to draw: the plot's own message, and no file.
  const std::string empty = Temp("empty.png");
  EXPECT_EQ(b.Run("mnuExportPlot " + empty + "\n"), 1);
  EXPECT_NE(b.err.str().find("Error: No data!"), std::string::npos) << b.err.str();
  EXPECT_TRUE(ReadAll(empty).empty());
}

TEST_F(PlotFiles, ColourStyleDrawsInColourWithALegendAndClassicStaysBlack) {
  const std::string classic = Temp("classic.png"), colour = Temp("colour.png");
  ASSERT_EQ(b.Run("set ComboScan cycle\nset overlap 1\nmnuSimulate\nset V 0.1\nmnuSimulate\nmnuExportPlot " +
                  classic + "\nset ComboPlotStyle colour\nmnuPlot\nmnuExportPlot " + colour + "\n"),
            0)
      << b.err.str();
  EXPECT_EQ(ColouredShare(DecodePng(ReadAll(classic))), 0.0);
  const QImage image = DecodePng(ReadAll(colour));
  ASSERT_FALSE(image.isNull());
  EXPECT_GT(ColouredShare(image), 0.002);
  // Two curves in two colours: the first slot's blue and the second's
  // vermilion both appear.
  int blue = 0, red = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      blue += c.blue() > 150 && c.red() < 60;
      red += c.red() > 180 && c.blue() < 60;
    }
  EXPECT_GT(blue, 100);
  EXPECT_GT(red, 100);
  // The legend names them by technique and scan rate.
  EXPECT_EQ(b.st.cs.Tag[1].name, "CV 0.01 V/s");
  EXPECT_EQ(b.st.cs.Tag[2].name, "CV 0.1 V/s");
}

TEST_F(PlotFiles, FarOffCurvesAreClippedQuickly) {
  // Typed limits a billion times smaller than the curve: every segment lies
  // far outside the window, and the drawing must still end at once.
  const auto start = std::chrono::steady_clock::now();
  const std::string png = Temp("far.png");
  ASSERT_EQ(b.Run("mnuSimulate\nclick Xauto\nset XminText -1e-12\nset XmaxText 1e-12\nclick Yauto\n"
                  "set YminText -1e-15\nset YmaxText 1e-15\nmnuPlot\nmnuCopyto " +
                  png + "\nset ComboPlotStyle colour\nmnuPlot\n"),
            0)
      << b.err.str();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20.0);
  EXPECT_FALSE(DecodePng(ReadAll(png)).isNull());
}

// The frame of the colour style: the outermost dark-grey lines of the image.
QRect FindFrame(const QImage& image) {
  auto isFrame = [&](int x, int y) { return image.pixelColor(x, y) == QColor(60, 60, 60); };
  int left = -1, right = -1, top = -1, bottom = -1;
  const int midY = image.height() / 2, midX = image.width() / 2;
  for (int x = 0; x < image.width() && left < 0; ++x)
    if (isFrame(x, midY) && isFrame(x, midY + 5)) left = x;
  for (int x = image.width() - 1; x >= 0 && right < 0; --x)
    if (isFrame(x, midY) && isFrame(x, midY + 5)) right = x;
  for (int y = 0; y < image.height() && top < 0; ++y)
    if (isFrame(midX, y) && isFrame(midX + 7, y)) top = y;
  for (int y = image.height() - 1; y >= 0 && bottom < 0; --y)
    if (isFrame(midX, y) && isFrame(midX + 7, y)) bottom = y;
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

TEST_F(PlotFiles, ZoomShowsTheChosenRangeAndPixelsMapBackToIt) {
  ASSERT_EQ(b.Run("set ComboScan cycle\nset ComboPlotStyle colour\nmnuSimulate\n"), 0) << b.err.str();
  // Zoom to E 0.05 .. 0.15 V, I -2e-6 .. 4e-6 A (X direction + -> -).
  ASSERT_TRUE(ZoomPlotTo(b.st, 0.15, -2e-6, 0.05, 4e-6));
  Canvas& canvas = b.bp.PlotCanvas();
  const QRect frame = FindFrame(DecodePng(b.bp.Figures().PicturePng()));
  ASSERT_GT(frame.width(), 400);
  ASSERT_GT(frame.height(), 300);
  // The frame's corners are the zoom's corners: the higher potential on the
  // left, to within half a pixel of each axis.
  const double halfX = 0.5 * 0.1 / frame.width(), halfY = 0.5 * 6e-6 / frame.height();
  double x, y;
  ASSERT_TRUE(canvas.PixelToUser(frame.left() + 0.5, frame.top() + 0.5, x, y));
  EXPECT_NEAR(x, 0.15, halfX * 2);
  EXPECT_NEAR(y, 4e-6, halfY * 2);
  ASSERT_TRUE(canvas.PixelToUser(frame.right() + 0.5, frame.bottom() + 0.5, x, y));
  EXPECT_NEAR(x, 0.05, halfX * 2);
  EXPECT_NEAR(y, -2e-6, halfY * 2);

  // The wheel's zoom about a point keeps that point where it is in the range
  // and scales the range by the factor.
  ASSERT_TRUE(ZoomPlotAbout(b.st, 0.125, 0.0, 0.5));
  EXPECT_NEAR(b.st.zoom.shownXMin, 0.0875, 1e-12);
  EXPECT_NEAR(b.st.zoom.shownXMax, 0.1375, 1e-12);
  EXPECT_NEAR(b.st.zoom.shownYMin, -1e-6, 1e-18);
  EXPECT_NEAR(b.st.zoom.shownYMax, 2e-6, 1e-18);
  // A rectangle without extent is no zoom; Reset Zoom shows the whole curve.
  EXPECT_FALSE(ZoomPlotTo(b.st, 0.1, 0, 0.1, 1e-6));
  ASSERT_EQ(b.Run("mnuZoomReset\n"), 0) << b.err.str();
  EXPECT_FALSE(b.st.zoom.on);
  EXPECT_LT(b.st.zoom.shownXMin, -0.29);
  EXPECT_GT(b.st.zoom.shownXMax, 0.29);
}

// The batch records the plot until a figure or a text's size is needed and
// then draws the recording: the picture is the one drawn with the figures
// loaded from the start, whether the loading comes after the drawing
// (classic style) or in the middle of it (the colour style measures its
// labels). The classic plot of a simulation needs no Qt at all.
TEST(DeferredFigures, DrawTheSamePictureAsFiguresLoadedAtOnce) {
  const char* scripts[] = {
      "set ComboScan cycle\nmnuSimulate\nset Estart 0.2\nmnuSimulate\nmnuPlot\n",
      "mnuSimulate\nset ComboPlotStyle colour\nmnuPlot\n",
      "set ComboPlotStyle colour\nmnuSimulate\nmnuClear\nmnuSimulate\n",
  };
  for (const char* script : scripts) {
    Batch deferred, direct;
    direct.bp.Figures();
    ASSERT_EQ(direct.Run(script), 0) << direct.err.str();
    ASSERT_EQ(deferred.Run(script), 0) << deferred.err.str();
    EXPECT_EQ(deferred.bp.FiguresLoaded(), std::string(script).find("colour") != std::string::npos) << script;
    const QImage a = DecodePng(deferred.bp.Figures().PicturePng()),
                 b = DecodePng(direct.bp.Figures().PicturePng());
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a, b) << script;
  }
}

}  // namespace
}  // namespace zorvan

namespace zorvan {
namespace {

// A measured cyclic voltammogram as an instrument writes it: 0.6 V down to
// 0.04 V and back without repeating the vertex, potentials jittered by a
// few tenths of a millivolt, currents well away from zero at both ends.
std::string MeasuredCv() {
  std::string csv = "E/V,I/A\n";
  for (int k = 0; k < 111; ++k) {
    const bool forward = k < 56;
    const double e = (forward ? 0.6 - 0.01 * k : 0.05 + 0.01 * (k - 56)) + 3e-4 * std::sin(7.0 * k);
    const double peak = 2e-5 * std::exp(-std::pow((e - 0.3) / 0.06, 2));
    char line[64];
    std::snprintf(line, sizeof line, "%.5f,%.6e\n", e, forward ? 5e-6 + peak : -5e-6 - peak);
    csv += line;
  }
  return csv;
}

bool Dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

// The classic frame: its top edge is the longest dark horizontal run of the
// image's upper half, its bottom edge that of the lower half.
QRect ClassicFrame(const QImage& image) {
  int left = 0, right = -1, top = -1, bottom = -1;
  for (int half = 0; half < 2; ++half) {
    int longest = 0;
    for (int y = half * image.height() / 2; y < (half + 1) * image.height() / 2; ++y)
      for (int x = 0, run = 0; x < image.width(); ++x) {
        run = Dark(image, x, y) ? run + 1 : 0;
        if (run > longest) {
          longest = run;
          (half == 0 ? top : bottom) = y;
          if (half == 0) left = x - run + 1, right = x;
        }
      }
  }
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

// A measured curve in the classic style, either X direction: the frame lies
// inside the image, the dashed zero line runs between its sides, the Y
// labels stand left of it, and the X labels keep apart.
TEST(MeasuredClassicPlot, ZeroLineAndLabelsKeepToTheFrame) {
  const std::string csv = ::testing::TempDir() + "zorvan_plot_measured.csv";
  {
    std::ofstream out(csv, std::ios::binary);
    out << MeasuredCv();
  }
  for (int xDir : {1, 0}) {
    SCOPED_TRACE(xDir);
    Batch b;
    const std::string png = ::testing::TempDir() + "zorvan_plot_measured.png";
    std::remove(png.c_str());
    ASSERT_EQ(b.Run("mnuImport " + csv + "\nset CheckXdir " + std::to_string(xDir) +
                    "\nmnuPlot\nmnuExportPlot " + png + "\n"),
              0)
        << b.err.str();
    const QImage image = DecodePng(ReadAll(png));
    ASSERT_FALSE(image.isNull());
    const QRect frame = ClassicFrame(image);
    ASSERT_GT(frame.left(), 0);
    ASSERT_LT(frame.right(), image.width() - 1);
    ASSERT_GT(frame.width(), image.width() / 2);
    ASSERT_GT(frame.height(), image.height() / 2);

    // The dashed row: the one inside the frame with the most dark pixels
    // that are not one unbroken run.
    int zeroRow = -1, most = 0;
    for (int y = frame.top() + 3; y < frame.bottom() - 3; ++y) {
      int dark = 0;
      for (int x = 0; x < image.width(); ++x) dark += Dark(image, x, y);
      if (dark > most) most = dark, zeroRow = y;
    }
    ASSERT_GT(most, frame.width() / 3);
    // Its dashes are runs of at least three dark pixels (the strokes of the
    // "0" beside it are thinner).
    for (int x = 0, run = 0; x < image.width(); ++x) {
      run = Dark(image, x, zeroRow) ? run + 1 : 0;
      if (run >= 3) {
        EXPECT_GE(x - 2, frame.left()) << "zero line left of the frame";
        EXPECT_LE(x, frame.right()) << "zero line right of the frame";
      }
    }

    // The Y labels (the limits and 0) are written left of the frame.
    int labelPixels = 0;
    for (int y = frame.top() - 8; y <= frame.bottom() + 8; ++y)
      for (int x = 0; x < frame.left() - 2; ++x) labelPixels += Dark(image, x, y);
    EXPECT_GT(labelPixels, 30);

    // The X labels below the frame: at least three, each a short number,
    // separated by blank columns.
    std::vector<std::pair<int, int>> labels;  // first and last column
    for (int x = 0, blank = 99; x < image.width(); ++x) {
      bool dark = false;
      for (int y = frame.bottom() + 2; y < frame.bottom() + 22 && y < image.height(); ++y)
        dark |= Dark(image, x, y);
      if (dark && blank >= 4) labels.emplace_back(x, x);
      if (dark) labels.back().second = x;
      blank = dark ? 0 : blank + 1;
    }
    // (The tick marks stand above the frame's bottom edge, not below it.)
    EXPECT_GE(labels.size(), 3u);
    for (const auto& [first, last] : labels)
      EXPECT_LE(last - first, 40) << "labels run together at " << first;
  }
}

// The colour style's legend goes where the option puts it: each corner of
// the frame, beside it, or nowhere.
TEST(ColourLegend, SitsWhereTheOptionPutsIt) {
  Batch b;
  ASSERT_EQ(b.Run("set ComboScan cycle\nset ComboPlotStyle colour\nmnuSimulate\n"), 0) << b.err.str();
  const QColor edge(190, 190, 190);
  struct Case {
    const char* place;
    int side;   // -1 left half, 1 right half, 2 right of the frame, 0 none
    int level;  // -1 upper half, 1 lower half
  };
  for (const Case& c : {Case{"top right", 1, -1}, Case{"top left", -1, -1}, Case{"bottom right", 1, 1},
                        Case{"bottom left", -1, 1}, Case{"outside", 2, -1}, Case{"none", 0, 0}}) {
    SCOPED_TRACE(c.place);
    const std::string png = ::testing::TempDir() + "zorvan_plot_legend.png";
    std::remove(png.c_str());
    ASSERT_EQ(b.Run(std::string("set ComboLegend ") + c.place + "\nmnuPlot\nmnuExportPlot " + png + "\n"), 0)
        << b.err.str();
    const QImage image = DecodePng(ReadAll(png));
    ASSERT_FALSE(image.isNull());
    const QRect frame = FindFrame(image);
    // The legend's edge: long runs of its grey (antialiased text never makes one).
    QRect legend;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0, run = 0; x < image.width(); ++x) {
        run = image.pixelColor(x, y) == edge ? run + 1 : 0;
        if (run >= 20) legend |= QRect(x - run + 1, y, run, 1);
      }
    if (c.side == 0) {
      EXPECT_TRUE(legend.isNull());
      continue;
    }
    ASSERT_FALSE(legend.isNull());
    const QPoint centre = legend.center(), mid = frame.center();
    if (c.side == 2) {
      EXPECT_GT(legend.left(), frame.right());
      EXPECT_LE(legend.right(), image.width());
    } else {
      EXPECT_TRUE(frame.contains(legend));
      EXPECT_EQ(centre.x() > mid.x() ? 1 : -1, c.side);
    }
    EXPECT_EQ(centre.y() > mid.y() ? 1 : -1, c.level);
  }
}

}  // namespace
}  // namespace zorvan
