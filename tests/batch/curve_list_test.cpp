// Curves of their own from scripts: measured files of one series overlaid
// on their own potentials, data, fit and residuals together after a fit,
// transforms that make new curves, Undo and Redo, the Curves window's
// controls, many curves at once and the curve list in sessions.
#include "app/curve_list.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/plot.h"
#include "app/recording_platform.h"
#include "app/session.h"
#include "batch_fixture.h"

namespace zorvan {
namespace {

struct Points {
  std::vector<double> e, i;
};

// A measured sweep of n points from e0 in steps of de, its potentials
// jittered by up to 0.7 mV (as a potentiostat's readback is), with a peak
// of height h at ep.
Points Sweep(int n, double e0, double de, double h, double ep) {
  Points p;
  for (int k = 0; k < n; ++k) {
    const double e = e0 + de * k + 0.0007 * std::sin(12.9898 * (k + 1));
    p.e.push_back(e);
    p.i.push_back(h * std::exp(-std::pow((e - ep) / 0.05, 2)));
  }
  return p;
}

std::string Write(const std::string& name, const Points& p) {
  const std::string path = ::testing::TempDir() + "zorvan_curves_" + name;
  std::ofstream out(path);
  out.precision(17);
  for (size_t k = 0; k < p.e.size(); ++k) out << p.e[k] << ',' << p.i[k] << '\n';
  return path;
}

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

// Pixels within a small distance of a colour.
int PixelsOf(const QImage& image, int r, int g, int b) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      n += std::abs(c.red() - r) + std::abs(c.green() - g) + std::abs(c.blue() - b) < 40;
    }
  return n;
}

// A recording canvas that also keeps the pen of every line and marker
// ("r,g,b" in the op's text).
class PenCanvas : public RecordingCanvas {
 public:
  void SetPen(Colour c, double) override {
    pen_ = std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  }
  void Line(double x1, double y1, double x2, double y2) override {
    ops.push_back({"Line", x1, y1, x2, y2, pen_});
  }
  void Marker(double x, double y, MarkerShape, double) override {
    ops.push_back({"Marker", x, y, 0, 0, pen_});
  }
  bool HasText(const std::string& text) const {
    for (const CanvasOp& o : ops)
      if (o.op == "Text" && o.text == text) return true;
    return false;
  }
  // The pen of the markers at every point of p (empty when one is missing
  // or they differ).
  std::string MarkerPenAt(const Points& p) const {
    std::string pen;
    for (size_t k = 0; k < p.e.size(); ++k) {
      std::string found;
      for (const CanvasOp& o : ops)
        if (o.op == "Marker" && o.a == p.e[k] && o.b == p.i[k]) found = o.text;
      if (found.empty() || (!pen.empty() && found != pen)) return "";
      pen = found;
    }
    return pen;
  }
  // Lines between consecutive points of e, by pen.
  std::map<std::string, int> LinesAlong(const std::vector<double>& e) const {
    std::map<std::string, int> n;
    for (const CanvasOp& o : ops)
      if (o.op == "Line")
        for (size_t k = 1; k < e.size(); ++k)
          if (o.a == e[k - 1] && o.c == e[k]) ++n[o.text];
    return n;
  }

 private:
  std::string pen_ = "0,0,0";
};

class CurveList : public ::testing::Test {
 protected:
  Batch b;
  std::string Temp(const std::string& name) {
    const std::string path = ::testing::TempDir() + "zorvan_curves_" + name;
    std::remove(path.c_str());
    return path;
  }
  PenCanvas Draw() {
    PenCanvas cv;
    EXPECT_TRUE(DrawPlotOn(b.st, cv));
    return cv;
  }
  const CurveRecord& Record(int position) { return *b.st.curves.At(position); }
  size_t Count() const { return b.st.curves.curves.size(); }
};

// Two scans of one series, read from files with potentials of their own
// (other ranges, other steps, jittered): both are drawn, each at its own
// points, in the colour and the classic style and in the exported figure.
TEST_F(CurveList, MeasuredSeriesOverlaysEachOnItsOwnPotentials) {
  const Points slow = Sweep(81, 0.3, -0.005, 1e-5, 0.1), fast = Sweep(61, 0.1, -0.2 / 30, 2e-5, -0.1);
  const std::string f1 = Write("slow.csv", slow), f2 = Write("fast.csv", fast), png = Temp("series.png");
  ASSERT_EQ(b.Run("set ComboPlotStyle colour\nset overlap 1\nmnuImport " + f1 + "\nmnuImport " + f2 +
                  "\nmnuExportPlot " + png + "\n"),
            0)
      << b.err.str();

  ASSERT_EQ(Count(), 2u);
  EXPECT_EQ(Record(1).origin.kind, CurveOriginKind::File);
  EXPECT_EQ(Record(1).origin.source, f1);
  EXPECT_EQ(Record(1).e, slow.e);
  EXPECT_EQ(Record(2).e, fast.e);

  PenCanvas cv = Draw();
  const std::string pen1 = cv.MarkerPenAt(slow), pen2 = cv.MarkerPenAt(fast);
  EXPECT_FALSE(pen1.empty());
  EXPECT_FALSE(pen2.empty());
  EXPECT_NE(pen1, pen2);
  EXPECT_TRUE(cv.HasText("zorvan_curves_slow.csv"));
  EXPECT_TRUE(cv.HasText("zorvan_curves_fast.csv"));
  for (const CanvasOp& o : cv.ops) EXPECT_EQ(o.text.find("not drawn"), std::string::npos) << o.text;

  // The figure shows both colours: blue markers and vermilion ones.
  const QImage image = DecodePng(ReadAll(png));
  ASSERT_FALSE(image.isNull());
  EXPECT_GT(PixelsOf(image, 0, 114, 178), 200);
  EXPECT_GT(PixelsOf(image, 213, 94, 0), 200);

  // The classic style boxes every measured point at its own potential.
  ASSERT_EQ(b.Run("set ComboPlotStyle classic\nmnuPlot\n"), 0) << b.err.str();
  cv = Draw();
  for (const Points* p : {&slow, &fast})
    for (size_t k = 0; k < p->e.size(); ++k) {
      bool boxed = false;
      for (const CanvasOp& o : cv.ops)
        boxed = boxed || (o.op == "Rect" && std::fabs((o.a + o.c) / 2 - p->e[k]) < 1e-12 &&
                          std::fabs((o.b + o.d) / 2 - p->i[k]) < 1e-17);
      EXPECT_TRUE(boxed) << "point " << k;
    }
}

// A measured CV whose potentials differ from the program the fit simulates
// on: after Auto Fit the figure holds the data at its own potentials, the
// fitted curve and the residuals, each in its colour, named in the legend.
TEST_F(CurveList, AutoFitFigureShowsDataFitAndResiduals) {
  const std::string sim = Temp("sim.csv");
  ASSERT_EQ(b.Run("mnuSimulate\nmnuExport " + sim + "\n"), 0) << b.err.str();
  Points data;
  {
    std::istringstream in(ReadAll(sim));
    std::string line;
    for (int k = 0; std::getline(in, line); ++k) {
      const size_t comma = line.find(',');
      ASSERT_NE(comma, std::string::npos) << line;
      // The first two points give the fit's start and step: only the
      // others carry the readback's jitter.
      data.e.push_back(std::stod(line.substr(0, comma)) + (k >= 2 ? 0.0004 * std::sin(7.1 * k) : 0.0));
      data.i.push_back(std::stod(line.substr(comma + 1)));
    }
  }
  ASSERT_EQ(data.e.size(), 121u);
  const std::string file = Write("measured.csv", data), png = Temp("fit.png");
  Batch fit;
  ASSERT_EQ(fit.Run("set Eze(1) 0.12\nset CheckFitted(11) 1\nset ComboPlotStyle colour\nmnuImport " + file +
                    "\nmnuAutoFit\nmnuExportPlot " + png + "\n"),
            0)
      << fit.err.str();

  const zorvan::CurveList& list = fit.st.curves;
  ASSERT_EQ(list.curves.size(), 3u);
  const CurveRecord& d = list.curves[0];
  const CurveRecord& f = list.curves[1];
  const CurveRecord& r = list.curves[2];
  EXPECT_EQ(d.id, list.target);
  EXPECT_EQ(d.e, data.e);
  EXPECT_EQ(f.origin.kind, CurveOriginKind::Fit);
  EXPECT_EQ(f.name, "fit");
  EXPECT_EQ(f.t.size(), f.e.size());  // a simulation knows its times
  EXPECT_EQ(r.origin.kind, CurveOriginKind::Residuals);
  ASSERT_EQ(r.e.size(), data.e.size());
  EXPECT_EQ(r.e, data.e);
  for (size_t k = 0; k < r.i.size(); ++k) EXPECT_NEAR(r.i[k], d.i[k] - f.i[k], 1e-18) << k;

  PenCanvas cv;
  ASSERT_TRUE(DrawPlotOn(fit.st, cv));
  const std::string dataPen = cv.MarkerPenAt(data);
  EXPECT_FALSE(dataPen.empty());
  // Every segment of the fit and of the residuals in the colours of their
  // places in the list (the data's blue, then vermilion and green).
  EXPECT_EQ(dataPen, "0,114,178");
  EXPECT_EQ(cv.LinesAlong(f.e)["213,94,0"], 120);
  EXPECT_EQ(cv.LinesAlong(r.e)["0,158,115"], 120);
  for (const char* name : {"zorvan_curves_measured.csv", "fit", "residuals"})
    EXPECT_TRUE(cv.HasText(name)) << name;

  const QImage image = DecodePng(ReadAll(png));
  ASSERT_FALSE(image.isNull());
  EXPECT_GT(PixelsOf(image, 0, 114, 178), 200);  // data
  EXPECT_GT(PixelsOf(image, 213, 94, 0), 200);   // fit
  EXPECT_GT(PixelsOf(image, 0, 158, 115), 200);  // residuals
}

// A transform makes a new curve and keeps the one it was made from; Undo
// and Redo put the store, the list and the picture back as they were.
TEST_F(CurveList, TransformsMakeNewCurvesThatUndoAndRedoTakeBack) {
  ASSERT_EQ(b.Run("mnuSimulate\n"), 0) << b.err.str();
  const CurveStore simulated = b.st.cs;
  const std::vector<double> current = Record(1).i;

  struct Case {
    const char* item;
    const char* transform;
    double scale;
  } cases[] = {
      {"mnuIntegral", "integral", 1.0}, {"mnuSemi", "semi-derivative", 1.0}, {"mnu1000Y", "", 1000.0}};
  for (const Case& c : cases) {
    ASSERT_EQ(b.Run(std::string(c.item) + "\n"), 0) << c.item << b.err.str();
    ASSERT_EQ(Count(), 2u) << c.item;
    EXPECT_FALSE(Record(1).visible);
    EXPECT_EQ(Record(1).i, current);  // the source is kept as it was
    EXPECT_TRUE(Record(2).visible);
    EXPECT_EQ(Record(2).origin.kind, CurveOriginKind::Transform);
    EXPECT_EQ(Record(2).transform, c.transform);
    EXPECT_EQ(Record(2).scale, c.scale);
    EXPECT_NE(Record(2).i, current);
    const CurveStore transformed = b.st.cs;
    const std::vector<double> result = Record(2).i;

    const size_t ops = Draw().ops.size();
    ASSERT_EQ(b.Run("mnuUndo\n"), 0) << b.err.str();
    EXPECT_TRUE(SameCurves(b.st.cs, simulated)) << c.item;
    ASSERT_EQ(Count(), 1u);
    EXPECT_TRUE(Record(1).visible);
    ASSERT_EQ(b.Run("mnuRedo\n"), 0) << b.err.str();
    EXPECT_TRUE(SameCurves(b.st.cs, transformed)) << c.item;
    ASSERT_EQ(Count(), 2u);
    EXPECT_EQ(Record(2).i, result);
    EXPECT_EQ(Draw().ops.size(), ops);
    ASSERT_EQ(b.Run("mnuUndo\n"), 0) << b.err.str();
  }
  // A new simulation replaces the curve; Undo brings the old one back, and
  // once nothing is left to take back Undo cannot be chosen.
  ASSERT_EQ(b.Run("set V 0.1\nmnuSimulate\n"), 0);
  ASSERT_EQ(Count(), 1u);
  EXPECT_EQ(Record(1).name, "CV 0.1 V/s");
  ASSERT_EQ(b.Run("mnuUndo\n"), 0);
  EXPECT_EQ(Record(1).name, "CV 0.01 V/s");
  EXPECT_TRUE(SameCurves(b.st.cs, simulated));
  ASSERT_EQ(b.Run("mnuUndo\n"), 0);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(b.Run("mnuUndo\n"), 2);
  EXPECT_NE(b.err.str().find("mnuUndo"), std::string::npos) << b.err.str();
}

// The Curves window from a script: hide, rename, list, choose the fit
// target, remove; a number outside the list is a message.
TEST_F(CurveList, CurvesWindowHidesRenamesRemovesAndSetsTheFitTarget) {
  const Points slow = Sweep(81, 0.3, -0.005, 1e-5, 0.1), fast = Sweep(61, 0.1, -0.2 / 30, 2e-5, -0.1);
  const std::string f1 = Write("a.csv", slow), f2 = Write("b.csv", fast);
  ASSERT_EQ(b.Run("set overlap 1\nset ComboPlotStyle colour\nmnuImport " + f1 + "\nmnuImport " + f2 +
                  "\nmnuSimulate\nset txtCurveNumber 1\nclick cmdCurveHide\nset txtCurveName first scan\n"
                  "click cmdCurveRename\nclick cmdCurveList\n"),
            0)
      << b.err.str();
  ASSERT_EQ(Count(), 3u);
  EXPECT_FALSE(Record(1).visible);
  EXPECT_EQ(Record(1).name, "first scan");
  EXPECT_TRUE(Draw().MarkerPenAt(slow).empty());
  EXPECT_FALSE(Draw().MarkerPenAt(fast).empty());
  const std::string out = b.out.str();
  EXPECT_NE(out.find("Curves: 3"), std::string::npos) << out;
  EXPECT_NE(out.find("1  first scan  (measured, 81 points"), std::string::npos) << out;
  EXPECT_NE(out.find(") hidden"), std::string::npos) << out;

  // The second file becomes the data of the next fit, as if imported again.
  ASSERT_EQ(b.Run("set txtCurveNumber 2\nclick cmdCurveTarget\n"), 0) << b.err.str();
  EXPECT_EQ(b.st.curves.target, Record(2).id);
  EXPECT_EQ(AsInt(b.st.ps.NData), 61);
  for (int k = 1; k <= 61; ++k) {
    EXPECT_EQ(b.st.cs.EData(k), fast.e[static_cast<size_t>(k - 1)]);
    EXPECT_EQ(b.st.cs.IData(k, 1), fast.i[static_cast<size_t>(k - 1)]);
  }
  ASSERT_EQ(Count(), 3u);  // the other curves stay, on their own potentials

  ASSERT_EQ(b.Run("set txtCurveNumber 3\nclick cmdCurveRemove\n"), 0) << b.err.str();
  EXPECT_EQ(Count(), 2u);
  ASSERT_EQ(b.Run("mnuUndo\n"), 0) << b.err.str();
  EXPECT_EQ(Count(), 3u);

  for (const char* number : {"9", "0", "1.5", "x"}) {
    Batch fresh;
    EXPECT_EQ(fresh.Run("mnuSimulate\nset txtCurveNumber " + std::string(number) + "\nclick cmdCurveHide\n"),
              1)
        << number;
    EXPECT_NE(fresh.err.str().find("urve"), std::string::npos) << fresh.err.str();
    EXPECT_TRUE(fresh.st.curves.curves.at(0).visible);
  }
}

// More than twenty curves at once: every one is drawn with all its points
// in both styles, and the legend lists them all.
TEST_F(CurveList, TwentyTwoCurvesAreDrawnTogether) {
  std::string script = "set ComboScan cycle\nset overlap 1\nset ComboPlotStyle colour\n";
  for (int k = 1; k <= 22; ++k) script += "set V " + std::to_string(0.005 * k) + "\nmnuSimulate\n";
  const std::string png = Temp("many.png");
  ASSERT_EQ(b.Run(script + "set txtExportWidth 1200\nset txtExportHeight 900\nmnuExportPlot " + png + "\n"),
            0)
      << b.err.str();
  ASSERT_EQ(Count(), 22u);
  const std::vector<PlotCurve> shown = CurvesToDraw(b.st);
  EXPECT_EQ(shown.size(), 22u);
  const std::vector<double>& e = Record(1).e;
  for (const char* style : {"colour", "classic"}) {
    ASSERT_EQ(b.Run(std::string("set ComboPlotStyle ") + style + "\nmnuPlot\n"), 0);
    const PenCanvas cv = Draw();
    int lines = 0;
    for (const auto& [pen, n] : cv.LinesAlong(e)) lines += n;
    // Slot styles in the classic plot: boxes, lines, points; the colour
    // style draws every simulated curve as lines.
    if (std::string(style) == "colour") {
      EXPECT_EQ(lines, 22 * static_cast<int>(e.size() - 1));
      EXPECT_EQ(cv.LinesAlong(e).size(), 20u);  // twenty colours, then again from the first
      int legend = 0;
      for (const CanvasOp& o : cv.ops) legend += o.op == "Text" && o.text.rfind("CV ", 0) == 0;
      EXPECT_EQ(legend, 22);
    } else {
      EXPECT_GT(lines, 0);
      EXPECT_GT(cv.ops.size(), 22 * e.size());
    }
  }
  EXPECT_FALSE(DecodePng(ReadAll(png)).isNull());
}

// Sessions keep the curve list: curves on their own potentials come back as
// they were; a file of version 1 builds the list from its slots.
TEST_F(CurveList, SessionsKeepTheCurveListAndOlderOnesBuildIt) {
  const Points slow = Sweep(81, 0.3, -0.005, 1e-5, 0.1), fast = Sweep(61, 0.1, -0.2 / 30, 2e-5, -0.1);
  const std::string f1 = Write("s1.csv", slow), f2 = Write("s2.csv", fast);
  ASSERT_EQ(b.Run("set overlap 1\nmnuImport " + f1 + "\nmnuImport " + f2 + "\nmnuSimulate\nmnuIntegral\n"), 0)
      << b.err.str();
  const std::string text = SessionText(b.st);
  EXPECT_NE(text.find("\"version\": 2"), std::string::npos);

  Batch opened;
  RestoreSession(opened.st, text);
  EXPECT_EQ(opened.st.curves, b.st.curves);
  EXPECT_EQ(SessionText(opened.st), text);

  // Version 1: no list in the file.
  std::string old = text;
  old.replace(old.find("\"version\": 2"), 12, "\"version\": 1");
  old.erase(old.find(",\n \"curveList\""), std::string::npos);
  old += "}\n";
  Batch older;
  RestoreSession(older.st, old);
  // Only the slot on the stored potentials can be listed: the imports were
  // written on other potentials, which the older file does not keep.
  const std::vector<PlotCurve> shown = CurvesToDraw(older.st);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].record->transform, "integral");
  EXPECT_EQ(older.st.curves.target, 0);

  // A list that does not fit the file's own rules is refused, naming where.
  struct Bad {
    std::string from, to, named;
  } bad[] = {{"\"slot\": 3", "\"slot\": 7", "slot is not a whole number from 0 to 5"},
             {"\"target\": ", "\"target\": 99, \"x\": ", "curveList target 99"},
             {"\"t\": []", "\"t\": [1, 2]", "curveList curves"},
             {"\"E\": [", "\"E\": [\"a\", ", "curveList curves 1 E"}};
  for (const Bad& c : bad) {
    std::string s = text;
    const size_t at = s.find(c.from, s.find("\"curveList\""));
    ASSERT_NE(at, std::string::npos) << c.from;
    s.replace(at, c.from.size(), c.to);
    Batch fresh;
    try {
      RestoreSession(fresh.st, s);
      ADD_FAILURE() << c.to;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fresh.st.curves.curves.empty());
  }
}

}  // namespace
}  // namespace zorvan
