// DrawPlot: the plot window's drawing, step by step, against the platform's
// canvas. The window keeps no model of its own: every call redraws the whole
// picture from the curve store and the options dialog.
//
// Any arithmetic failure (a division by zero, an overflow, an index outside
// the store) ends the drawing silently where it happens; what was drawn
// stays. All arithmetic that can fail goes through the checked helpers, so no
// infinity or NaN ever reaches the canvas.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/curve_list.h"
#include "app/plot.h"
#include "app/state.h"
#include "params/number_text.h"

namespace zorvan {

// The readable style's drawing (plot_colour.cpp).
bool DrawColourPlot(State& st, Canvas& cv);

namespace {

// A tick or grid loop that would draw more marks than this cannot show them
// apart on any screen; it is treated as a step that cannot be computed (the
// drawing ends there) instead of running for ever.
constexpr int kMaxMarks = 100000;

// Nearest whole number, halves to the even neighbour.
double RoundHalfEven(double x) {
  Finite(x);
  double f = std::floor(x);
  double diff = x - f;
  if (diff > 0.5) return f + 1.0;
  if (diff < 0.5) return f;
  return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

// Truncation toward zero.
double Fix(double x) { return std::trunc(Finite(x)); }

// The label of the Y axis for the quantity chosen in ComboY; none for any
// other text.
std::string QuantityLabel(const std::string& item) {
  if (item == "current I") return "I /A";
  if (item == "resistance R") return "R /Ohm";
  if (item == "conductance Cond") return "Cond /1/Ohm";
  if (item == "surface concentration C") return "C /M";
  return "";
}

// Advances a tick position; a step too small to move it, or a loop that has
// already drawn kMaxMarks marks, cannot be computed.
double NextMark(double pos, double step, int& marks) {
  double next = Finite(pos + step);
  if (next == pos || ++marks > kMaxMarks) throw RuntimeError(err::kOverflow);
  return next;
}

// While the plot is zoomed the classic picture is drawn on the zoom's range
// as if it had been typed, and the typed or automatic limits of the
// parameter set are left as they were.
struct ZoomedLimits {
  PlotState& pl;
  bool on;
  double xMin, xMax, yMin, yMax;
  ZoomedLimits(PlotState& p, const PlotZoom& z)
      : pl(p), on(z.on), xMin(p.XMin), xMax(p.XMax), yMin(p.YMin), yMax(p.YMax) {
    if (!on) return;
    pl.XMin = z.xMin;
    pl.XMax = z.xMax;
    pl.YMin = z.yMin;
    pl.YMax = z.yMax;
  }
  ~ZoomedLimits() {
    if (!on) return;
    pl.XMin = xMin;
    pl.XMax = xMax;
    pl.YMin = yMin;
    pl.YMax = yMax;
  }
  ZoomedLimits(const ZoomedLimits&) = delete;
  ZoomedLimits& operator=(const ZoomedLimits&) = delete;
};

// The axis texts and zero line of a picture with measured curves, drawn on
// the final window: Y texts right-aligned a few pixels left of the frame on
// the screen, the zero line between the frame's sides, and X labels at round
// potentials spaced so that no two meet. Returns the X tick positions (the
// round potentials inside the frame).
std::vector<double> MeasuredAxisTexts(Canvas& cv, bool xDir, double left, double right, double top,
                                      double bottom, double xMin, double xMax, double yMin, double yMax,
                                      double labelY, bool zeroLine) {
  const double w = cv.PixelWidth(), h = cv.PixelHeight();
  const double perPxX = Div(right - left, w), perPxY = Div(top - bottom, h);
  // The frame's side on the left of the screen, and a step to the left there.
  const double frameLeft = xDir ? xMax : xMin;
  const double towardScreenLeft = xDir ? 1.0 : -1.0;
  const double textX = Finite(frameLeft + towardScreenLeft * 4.0 * perPxX);
  const double th = cv.TextHeight();
  const double yRow = Finite(th * perPxY);
  cv.AlignedText(textX, yMax, FormatPattern(yMax, "0.#E-0"), 1, 0);
  cv.AlignedText(textX, yMin, FormatPattern(yMin, "0.#E-0"), 1, 0);
  if (zeroLine) {
    cv.SetDashed(true);
    cv.Line(xMin, 0.0, xMax, 0.0);
    cv.SetDashed(false);
    if (yMax - 0.0 >= yRow && 0.0 - yMin >= yRow) cv.AlignedText(textX, 0.0, "0", 1, 0);
  }

  // Round X steps (1, 2 or 5 times a power of ten), the finest whose labels
  // keep a gap of a few characters between them.
  const double span = xMax - xMin;
  std::vector<double> ticks;
  double step = std::pow(10.0, std::floor(std::log10(Finite(span))) - 1.0);
  for (int pass = 0; pass < 40; ++pass, ticks.clear()) {
    const double first = std::ceil(xMin / step - 1e-9);
    double widest = 0;
    for (int k = 0; k <= 1000; ++k) {
      double t = (first + k) * step;
      if (t > xMax + 1e-9 * step) break;
      if (std::fabs(t) < 1e-9 * step) t = 0.0;
      ticks.push_back(t);
      widest = std::max(widest, cv.TextWidth(NumberText(t)));
    }
    if (ticks.size() <= 12 && step / perPxX >= widest + 2.0 * cv.TextWidth("0")) break;
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    step = Finite(mantissa < 1.5 ? 2.0 * step : mantissa < 3.0 ? 2.5 * step : 2.0 * step);
  }
  for (double t : ticks) cv.AlignedText(t, labelY, NumberText(t), 0, -1);
  return ticks;
}

bool Draw(State& st, Canvas& cv) {
  ParameterSet& ps = st.ps;
  PlotState& pl = st.plot;
  CurveStore& cs = st.cs;
  FormsModel& f = st.forms;
  const ZoomedLimits zoomed(pl, st.zoom);

  const bool xAuto = !zoomed.on && f.At("formOption", "Xauto").value != 0;
  const bool yAuto = !zoomed.on && f.At("formOption", "Yauto").value != 0;
  const bool xDir = f.At("formOption", "CheckXdir").value != 0;
  const std::string quantity = f.At("formOption", "ComboY").SelectedItem();

  const int first = AsInt(ps.FirstIndex);
  const int last = AsInt(ps.LastIndex);
  const auto& E = cs.EData;
  // Every curve that is on, each on its own potentials.
  const std::vector<PlotCurve> shown = CurvesToDraw(st);
  // Measured curves end at uneven potentials anywhere on the axis: their
  // picture keeps the frame, the labels and the zero line apart by the
  // surface's pixels. Simulated curves keep the picture as it always was.
  const bool measured =
      std::any_of(shown.begin(), shown.end(), [](const PlotCurve& c) { return c.record->measured; });

  // Automatic X limits.
  if (xAuto) {
    double xMax = E(first), xMin = E(last);
    if (!shown.empty()) xMax = xMin = shown.front().record->e[shown.front().from];
    for (const PlotCurve& c : shown)
      for (size_t i = c.from; i < c.to; ++i) {
        xMax = std::max(xMax, c.record->e[i]);
        xMin = std::min(xMin, c.record->e[i]);
      }
    pl.XMax = xMax;
    pl.XMin = xMin;
  }

  // Automatic Y limits: the range always contains 0.
  if (yAuto) {
    double yMax = 0.0, yMin = 0.0;
    for (const PlotCurve& c : shown)
      for (size_t i = c.from; i < c.to; ++i) {
        yMax = std::max(yMax, c.record->i[i]);
        yMin = std::min(yMin, c.record->i[i]);
      }
    pl.YMax = yMax;
    pl.YMin = yMin;
  }

  // Decade unit u of the larger limit; automatic limits go out to the
  // next whole multiple of u. Without a matching decade u stays 1e6.
  const double m = std::max<double>(pl.YMax, std::fabs(pl.YMin));
  double u = 1.0;
  for (int k = -15; k <= 6; ++k) {
    u = std::pow(10.0, k);
    if (u <= m && m < std::pow(10.0, k + 1)) {
      if (yAuto) {
        pl.YMax = Finite((Fix(Div(pl.YMax, u)) + 1.0) * u);
        pl.YMin = Finite((Fix(Div(pl.YMin, u)) - 1.0) * u);
      }
      break;
    }
  }

  // Ranges, box size, and the empty picture.
  const double dY = Finite(pl.YMax - pl.YMin);
  const double dX = Finite(pl.XMax - pl.XMin);
  const double bx = 0.01 * dX;
  const double by = 0.01 * dY;
  if (dX == 0.0 || dY == 0.0) {
    st.platform.Message("Error: No data!");
    return false;
  }

  // Window coordinates.
  double bottom, top;
  if (zoomed.on) {
    // A zoomed range is framed by a margin of its own size; the curves stay
    // inside the frame.
    bottom = Finite(pl.YMin - 0.12 * dY);
    top = Finite(pl.YMax + 0.1 * dY);
  } else if (yAuto) {
    if (pl.YMax <= 0.0) pl.YMax = u;
    bottom = Finite(pl.YMin - 1.5 * u);
    top = Finite(pl.YMax + u);
  } else {
    bottom = Finite(0.8 * pl.YMin);
    top = Finite(1.1 * pl.YMax);
  }
  // (The zoom's margins are the same on both sides, as 1.2 XMin and 1.2
  // XMax are for a range about 0, so the re-mapping of the X direction below
  // keeps the data rectangle where it was.)
  const bool margins = zoomed.on || measured;
  const double left = margins ? Finite(pl.XMin - 0.1 * dX) : Finite(1.2 * pl.XMin);
  const double right = margins ? Finite(pl.XMax + 0.1 * dX) : Finite(1.2 * pl.XMax);
  // A window without width or height cannot be mapped.
  Div(1.0, right - left);
  Div(1.0, top - bottom);
  cv.SetWindow(left, top, right, bottom);

  const double xMin = pl.XMin, xMax = pl.XMax, yMin = pl.YMin, yMax = pl.YMax;

  // Y-axis texts.
  const std::string label = QuantityLabel(quantity);
  if (!label.empty()) cv.Text(left, top, label);
  if (!measured) {
    cv.Text(left, Finite(1.05 * yMax), FormatPattern(yMax, "0.#E-0"));
    cv.Text(left, Finite(0.95 * yMin), FormatPattern(yMin, "0.#E-0"));
  }

  // Dashed zero line and its label.
  const bool zeroLine = yMin < 0.0 && yMax > 0.0;
  if (zeroLine && !measured) {
    cv.SetDashed(true);
    cv.Line(xMin, 0.0, xMax, 0.0);
    cv.SetDashed(false);
    cv.Text(left, 0.0, NumberText(0.0));
  }

  // X direction + -> -: potentials decrease from left to right from here on.
  if (xDir) cv.SetWindow(right, top, left, bottom);

  // Frame.
  cv.Rect(xMin, yMin, xMax, yMax);

  // X-axis texts.
  const double r = u / 8.0;
  const double labelY = Finite(yMin - r);
  std::vector<double> measuredTicks;
  if (measured)
    measuredTicks =
        MeasuredAxisTexts(cv, xDir, left, right, top, bottom, xMin, xMax, yMin, yMax, labelY, zeroLine);
  else {
    cv.Text(xMin, labelY, NumberText(xMin));
    cv.Text(0.0, labelY, "0");
    cv.Text(xMax, labelY, NumberText(xMax));
  }
  cv.Text(Finite((xMin + xMax) / 2.0), Finite(yMin - u), "E /V");

  // Curves by their line style.
  st.zoom.shown = true;
  st.zoom.shownXMin = xMin;
  st.zoom.shownXMax = xMax;
  st.zoom.shownYMin = yMin;
  st.zoom.shownYMax = yMax;
  if (zoomed.on) cv.SetClip(xMin, yMin, xMax, yMax);
  for (const PlotCurve& c : shown) {
    // A slot's curve takes the slot's line style, a curve of its own that of
    // its place in the list; measured points are boxes where the style
    // would join them with lines.
    const int styleSlot = c.record->slot != 0 ? c.record->slot : (c.position - 1) % kMaxCurves + 1;
    double style = pl.LineStyle(styleSlot);
    if (c.record->measured && style == 3.0) style = 2.0;
    const std::vector<double>& e = c.record->e;
    const std::vector<double>& y = c.record->i;
    if (style == 1.0) {
      for (size_t i = c.from; i < c.to; ++i) cv.Point(e[i], y[i]);
    } else if (style == 2.0) {
      for (size_t i = c.from; i < c.to; ++i)
        cv.Rect(Finite(e[i] - bx / 2.0), Finite(y[i] - by / 2.0), Finite(e[i] + bx / 2.0),
                Finite(y[i] + by / 2.0));
    } else if (style == 3.0) {
      cv.Point(e[c.from], y[c.from]);
      for (size_t i = c.from + 1; i < c.to; ++i) cv.Line(e[i - 1], y[i - 1], e[i], y[i]);
    }
  }
  if (zoomed.on) cv.ClearClip();

  // X ticks: the step nearest to 0.1 that divides XMax into whole steps
  // (a measured curve's at the round potentials of its labels).
  int marks = 0;
  const double tickTop = Finite(yMin + 0.02 * dY);
  if (measured) {
    for (double x : measuredTicks) cv.Line(x, yMin, x, tickTop);
  } else {
    const double xStep = Div(xMax, RoundHalfEven(10.0 * xMax));
    for (double x = xMin; x < xMax; x = NextMark(x, xStep, marks)) cv.Line(x, yMin, x, tickTop);
  }

  // Y ticks on the frame side that is on the left of the screen.
  marks = 0;
  if (xDir) {
    const double s = Div(yMin, RoundHalfEven(Div(yMin, u)));
    const double inner = Finite(xMax - 0.01 * dX);
    for (double y = yMax; y > yMin; y = NextMark(y, -s, marks)) cv.Line(inner, y, xMax, y);
  } else {
    const double s = Div(yMax, RoundHalfEven(Div(yMax, u)));
    const double inner = Finite(xMin + 0.01 * dX);
    for (double y = yMin; y < yMax; y = NextMark(y, s, marks)) cv.Line(inner, y, xMin, y);
  }

  // Grid.
  if (pl.GridOn == 1.0) {
    if (measured) {
      for (double x : measuredTicks) cv.Line(x, yMin, x, yMax);
    } else {
      const double gx = Div(xMax, RoundHalfEven(10.0 * xMax));
      marks = 0;
      for (double x = xMin; x < xMax; x = NextMark(x, gx, marks)) cv.Line(x, yMin, x, yMax);
    }
    const double gy = Div(yMax, RoundHalfEven(Div(yMax, u)));
    marks = 0;
    for (double y = yMin; y < yMax; y = NextMark(y, gy, marks)) cv.Line(xMin, y, xMax, y);
    cv.SetDashed(false);
  }
  return true;
}

bool DrawOn(State& st, Canvas& cv) {
  try {
    return ColourStyle(st) ? DrawColourPlot(st, cv) : Draw(st, cv);
  } catch (const RuntimeError&) {
    // The drawing ends where the arithmetic failed; what was drawn stays.
    return true;
  }
}

}  // namespace

bool ColourStyle(State& st) {
  const Control* style = st.forms.Find("formOption", "ComboPlotStyle");
  return style && style->SelectedItem() == "colour";
}

void DrawPlot(State& st) {
  // Options into the parameter set; show and erase the window.
  try {
    ApplyPlotOptions(st);
  } catch (const RuntimeError&) {
    return;
  }
  ShowForm(st, "FormPlot");
  Canvas& cv = st.platform.PlotCanvas();
  cv.Erase();
  DrawOn(st, cv);
}

bool DrawPlotOn(State& st, Canvas& cv) {
  try {
    ApplyPlotOptions(st);
  } catch (const RuntimeError&) {
    return false;
  }
  cv.Erase();
  return DrawOn(st, cv);
}

bool ZoomPlotTo(State& st, double x1, double y1, double x2, double y2) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return false;
  const double xMin = std::min(x1, x2), xMax = std::max(x1, x2);
  const double yMin = std::min(y1, y2), yMax = std::max(y1, y2);
  // A range narrower than the numbers can tell apart cannot be shown.
  const double xTiny = 1e-9 * std::max({std::fabs(xMin), std::fabs(xMax), 1e-300});
  const double yTiny = 1e-9 * std::max({std::fabs(yMin), std::fabs(yMax), 1e-300});
  if (!(xMax - xMin > xTiny) || !(yMax - yMin > yTiny)) return false;
  st.zoom.on = true;
  st.zoom.xMin = xMin;
  st.zoom.xMax = xMax;
  st.zoom.yMin = yMin;
  st.zoom.yMax = yMax;
  DrawPlot(st);
  return true;
}

bool ZoomPlotAbout(State& st, double x, double y, double factor) {
  const PlotZoom& z = st.zoom;
  if (!z.shown || !(factor > 0.0) || !std::isfinite(factor)) return false;
  return ZoomPlotTo(st, x + (z.shownXMin - x) * factor, y + (z.shownYMin - y) * factor,
                    x + (z.shownXMax - x) * factor, y + (z.shownYMax - y) * factor);
}

void ResetPlotZoom(State& st) {
  st.zoom.on = false;
  DrawPlot(st);
}

}  // namespace zorvan
