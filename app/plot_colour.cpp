// The readable plot style: smoothed lines in a distinct colour per curve,
// measured curves as markers, a legend, axis labels that say what the curves
// are after any scaling or transform, and tick labels at round numbers.
//
// The layout is worked out in pixels of the surface (its size and its text
// metrics), then one window maps the data rectangle onto the frame, so that
// a pixel under the mouse reads back as data coordinates.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "app/curve_list.h"
#include "app/plot.h"
#include "app/state.h"
#include "params/core.h"

namespace zorvan {

namespace {

// Colour-blind-safe colours first, then darker and lighter ones, by the
// curve's place in the list: twenty curves in twenty colours. The markers
// cycle at another length, so that no two of the first hundred curves share
// both.
constexpr Colour kCurveColours[] = {{0, 114, 178},   {213, 94, 0},    {0, 158, 115},  {204, 121, 167},
                                    {230, 159, 0},   {86, 180, 233},  {120, 60, 150}, {40, 40, 40},
                                    {160, 100, 40},  {0, 90, 60},     {0, 60, 120},   {150, 40, 40},
                                    {90, 150, 30},   {200, 60, 120},  {110, 110, 0},  {0, 140, 160},
                                    {170, 130, 200}, {120, 120, 120}, {220, 120, 90}, {60, 90, 200}};
constexpr Canvas::MarkerShape kMarkers[] = {Canvas::MarkerShape::Circle, Canvas::MarkerShape::Square,
                                            Canvas::MarkerShape::Triangle, Canvas::MarkerShape::Diamond,
                                            Canvas::MarkerShape::Cross};
constexpr int kColourCount = static_cast<int>(std::size(kCurveColours));
constexpr int kMarkerCount = static_cast<int>(std::size(kMarkers));
// The colour and marker of the curve at position c of the list (from 1).
Colour CurveColour(int c) { return kCurveColours[(std::max(c, 1) - 1) % kColourCount]; }
Canvas::MarkerShape CurveMarker(int c) {
  const int k = std::max(c, 1) - 1;
  return kMarkers[(k + k / kColourCount) % kMarkerCount];
}

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kAxis{60, 60, 60};
constexpr Colour kGrid{225, 225, 225};
constexpr Colour kZero{150, 150, 150};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kLegendEdge{190, 190, 190};

// The round step (1, 2 or 5 times a power of ten) that divides span into at
// most maxTicks intervals.
double NiceStep(double span, int maxTicks) {
  const double raw = span / std::max(1, maxTicks);
  const double decade = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * decade >= raw) return Finite(m * decade);
  return Finite(10.0 * decade);
}

// "⁻⁶" for -6.
std::string Superscript(int n) {
  static const char* const kDigits[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
  std::string digits = std::to_string(std::abs(n));
  std::string s = n < 0 ? "⁻" : "";
  for (char d : digits) s += kDigits[d - '0'];
  return s;
}

// One axis: its range, its ticks and the power of ten its tick labels are
// written in (the labels show value / 10^power).
struct Axis {
  double lo = 0, hi = 1, step = 1;
  int power = 0;
  std::vector<double> ticks;

  void Build(int maxTicks) {
    step = NiceStep(hi - lo, maxTicks);
    ticks.clear();
    const double first = std::ceil(lo / step - 1e-9) * step;
    for (int k = 0; k < 1000; ++k) {
      const double t = first + k * step;
      if (t > hi + 1e-9 * step) break;
      ticks.push_back(std::fabs(t) < 1e-9 * step ? 0.0 : t);
    }
    const double m = std::max(std::fabs(lo), std::fabs(hi));
    power = 0;
    if (m > 0 && (m < 1e-2 || m >= 1e4)) power = static_cast<int>(std::floor(std::log10(m) / 3.0)) * 3;
  }

  std::string Label(double v) const {
    const double scaled = v / std::pow(10.0, power);
    const double stepScaled = step / std::pow(10.0, power);
    const int decimals = std::clamp(static_cast<int>(-std::floor(std::log10(stepScaled) + 1e-9)), 0, 12);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, scaled);
    std::string s = text;
    if (s.find_first_not_of("-0.") == std::string::npos) s = "0";
    return s;
  }

  std::string Factor() const { return power == 0 ? "" : "×10" + Superscript(power); }
};

std::string Number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", x);
  return text;
}

// The label of the Y axis: the quantity with its unit, after the scalings
// and transforms the curve went through.
std::string YLabel(const std::string& quantity, const CurveTag& tag) {
  std::string symbol, unit;
  if (quantity == "current I") {
    symbol = "I";
    unit = "A";
  } else if (quantity == "resistance R") {
    symbol = "R";
    unit = "Ohm";
  } else if (quantity == "conductance Cond") {
    symbol = "Cond";
    unit = "1/Ohm";
  } else if (quantity == "surface concentration C") {
    symbol = "C";
    unit = "M";
  } else {
    return "";
  }
  std::string label;
  if (tag.transform.empty())
    label = symbol;
  else if (tag.transform == "integral")
    label = "∫" + symbol + " dE";
  else if (tag.transform == "derivative")
    label = "d" + symbol + "/dE";
  else
    label = tag.transform + " of " + symbol;
  if (tag.scale != 1.0) label += " ×" + Number(tag.scale);
  // A transformed quantity no longer has the plain unit.
  if (tag.transform.empty()) label += " /" + unit;
  return label;
}

std::string LegendText(const CurveRecord& r, bool sameAsAxis) {
  std::string s = r.name.empty() ? "curve" : r.name;
  if (sameAsAxis) return s;
  if (!r.transform.empty()) s += ", " + r.transform;
  if (r.scale != 1.0) s += " ×" + Number(r.scale);
  return s;
}

// The stored potential axis before any X scaling, as StampCurveAxis records it.
bool StoredAxis(const State& st, int& points, double& first, double& last) {
  points = AsInt(st.ps.NData);
  if (points < 1 || points > kMaxPoints) return false;
  const double scale = st.cs.EScale != 0.0 ? st.cs.EScale : 1.0;
  first = st.cs.EData(1) / scale;
  last = st.cs.EData(points) / scale;
  return std::isfinite(first) && std::isfinite(last);
}

}  // namespace

void StampCurveAxis(State& st, int slot) {
  CurveTag* tag = st.cs.TagOf(slot);
  if (!tag) return;
  int points = 0;
  double first = 0, last = 0;
  if (!StoredAxis(st, points, first, last)) points = 0;
  tag->points = points;
  tag->eFirst = points ? first : 0.0;
  tag->eLast = points ? last : 0.0;
}

bool CurveOnCurrentAxis(const State& st, int slot) {
  const CurveTag* tag = st.cs.TagOf(slot);
  if (!tag || tag->points == 0) return true;
  int points = 0;
  double first = 0, last = 0;
  if (!StoredAxis(st, points, first, last) || points != tag->points) return false;
  // The same program gives the same potentials; an imported axis and the
  // program built from its first potential and step agree to rounding.
  const double tolerance = 1e-9 + 1e-6 * std::max(std::fabs(first), std::fabs(last));
  return std::fabs(first - tag->eFirst) <= tolerance && std::fabs(last - tag->eLast) <= tolerance;
}

bool DrawColourPlot(State& st, Canvas& cv) {
  PlotState& pl = st.plot;
  const CurveStore& cs = st.cs;
  FormsModel& f = st.forms;
  const PlotZoom& zoom = st.zoom;

  const bool xAuto = f.At("formOption", "Xauto").value != 0;
  const bool yAuto = f.At("formOption", "Yauto").value != 0;
  const bool xDir = f.At("formOption", "CheckXdir").value != 0;
  const std::string quantity = f.At("formOption", "ComboY").SelectedItem();
  // Where the legend goes: "automatic" (the corner hiding the fewest points),
  // a named corner of the frame, "outside" (right of the frame) or "none".
  const Control* legendBox = f.Find("formOption", "ComboLegend");
  const std::string legendPlace = legendBox ? legendBox->SelectedItem() : "automatic";

  // Every curve that is on, each on its own potentials.
  const std::vector<PlotCurve> shown = CurvesToDraw(st);

  // The data ranges: the zoom, the typed limits or the data with a margin.
  Axis ax, ay;
  if (zoom.on) {
    ax.lo = zoom.xMin, ax.hi = zoom.xMax, ay.lo = zoom.yMin, ay.hi = zoom.yMax;
  } else {
    if (xAuto) {
      bool any = false;
      for (const PlotCurve& c : shown)
        for (size_t i = c.from; i < c.to; ++i) {
          const double v = c.record->e[i];
          if (!any) ax.lo = ax.hi = v, any = true;
          ax.lo = std::min(ax.lo, v), ax.hi = std::max(ax.hi, v);
        }
    } else {
      ax.lo = pl.XMin, ax.hi = pl.XMax;
    }
    if (yAuto) {
      bool any = false;
      for (const PlotCurve& c : shown)
        for (size_t i = c.from; i < c.to; ++i) {
          const double v = c.record->i[i];
          if (!any) ay.lo = ay.hi = v, any = true;
          ay.lo = std::min(ay.lo, v), ay.hi = std::max(ay.hi, v);
        }
      const double pad = 0.05 * (ay.hi - ay.lo);
      ay.lo = Finite(ay.lo - pad), ay.hi = Finite(ay.hi + pad);
    } else {
      ay.lo = pl.YMin, ay.hi = pl.YMax;
    }
    if (ax.lo > ax.hi) std::swap(ax.lo, ax.hi);
    if (ay.lo > ay.hi) std::swap(ay.lo, ay.hi);
  }
  if (!(Finite(ax.hi - ax.lo) > 0.0) || !(Finite(ay.hi - ay.lo) > 0.0)) {
    st.platform.Message("Error: No data!");
    return false;
  }

  // The layout in pixels.
  const double w = cv.PixelWidth(), h = cv.PixelHeight();
  const double th = cv.TextHeight();
  ay.Build(std::max(2, static_cast<int>((h - 3 * th) / (2.6 * th))));
  double tickWidth = 0;
  for (double t : ay.ticks) tickWidth = std::max(tickWidth, cv.TextWidth(ay.Label(t)));
  const double fl = std::round(tickWidth + 14), ft = std::round(th * 1.8);
  // A legend outside the frame takes a column on the right, as wide as its
  // widest line (at most a third of the surface).
  const double legendPad = 6, legendSwatch = 22;
  double outsideWidth = 0;
  if (legendPlace == "outside" && !shown.empty()) {
    for (const PlotCurve& c : shown)
      outsideWidth = std::max(outsideWidth, cv.TextWidth(LegendText(*c.record, false)));
    outsideWidth =
        std::min(std::round(legendPad + legendSwatch + 6 + outsideWidth + legendPad), std::round(w / 3));
  }
  const double fr = std::round(w - 14 - (outsideWidth > 0 ? outsideWidth + 10 : 0)),
               fb = std::round(h - 2.6 * th);
  if (fr - fl < 20 || fb - ft < 20) return true;  // too small to hold a plot
  const double sample = cv.TextWidth("-0.000");
  int xTicks = std::max(2, static_cast<int>((fr - fl) / (1.8 * sample)));
  ax.Build(xTicks);
  // Fewer ticks where the labels are wider than the sample (a deep zoom
  // writes many digits), so that no two labels overlap.
  for (int pass = 0; pass < 8 && xTicks > 2; ++pass) {
    double widest = 0;
    for (double t : ax.ticks) widest = std::max(widest, cv.TextWidth(ax.Label(t)));
    const int fit = std::max(2, static_cast<int>((fr - fl) / (widest + 10)));
    if (fit >= xTicks) break;
    xTicks = fit;
    ax.Build(xTicks);
  }

  // One window: the data rectangle on the frame, potentials falling from
  // left to right when the X direction box is ticked.
  const double a = xDir ? ax.hi : ax.lo, b = xDir ? ax.lo : ax.hi;
  const double sx = Div(b - a, fr - fl), sy = Div(ay.hi - ay.lo, fb - ft);
  auto ux = [&](double px) { return a + (px - fl) * sx; };
  auto uy = [&](double py) { return ay.hi - (py - ft) * sy; };
  cv.SetWindow(Finite(ux(0)), Finite(uy(0)), Finite(ux(w)), Finite(uy(h)));
  const double xL = ux(fl), xR = ux(fr), yT = uy(ft), yB = uy(fb);

  st.zoom.shown = true;
  st.zoom.shownXMin = ax.lo, st.zoom.shownXMax = ax.hi;
  st.zoom.shownYMin = ay.lo, st.zoom.shownYMax = ay.hi;

  // Grid and zero line behind the curves.
  cv.SetAntialiasing(false);
  if (pl.GridOn == 1.0) {
    cv.SetPen(kGrid, 1);
    for (double t : ax.ticks) cv.Line(t, yB, t, yT);
    for (double t : ay.ticks) cv.Line(xL, t, xR, t);
  }
  if (ay.lo < 0.0 && ay.hi > 0.0) {
    cv.SetPen(kZero, 1);
    cv.SetDashed(true);
    cv.Line(xL, 0.0, xR, 0.0);
    cv.SetDashed(false);
  }

  // The curves, clipped to the frame.
  cv.SetAntialiasing(true);
  cv.SetClip(std::min(xL, xR), yB, std::max(xL, xR), yT);
  for (const PlotCurve& c : shown) {
    const CurveRecord& r = *c.record;
    const Colour colour = CurveColour(c.position);
    if (r.measured) {
      // Markers, thinned where they would lie on top of each other.
      cv.SetPen(colour, 1.2);
      const size_t n = c.to - c.from;
      const size_t every =
          std::max<size_t>(1, static_cast<size_t>(static_cast<double>(n) / std::max(1.0, (fr - fl) / 4.0)));
      for (size_t i = c.from; i < c.to; i += every) cv.Marker(r.e[i], r.i[i], CurveMarker(c.position), 6);
    } else {
      cv.SetPen(colour, 1.6);
      for (size_t i = c.from + 1; i < c.to; ++i) cv.Line(r.e[i - 1], r.i[i - 1], r.e[i], r.i[i]);
      if (c.to - c.from == 1) cv.Marker(r.e[c.from], r.i[c.from], CurveMarker(c.position), 4);
    }
  }
  cv.ClearClip();

  // Frame, ticks and tick labels.
  cv.SetAntialiasing(false);
  cv.SetPen(kAxis, 1);
  cv.Rect(xL, yB, xR, yT);
  const double tick = 5;
  for (double t : ax.ticks) {
    cv.Line(t, yB, t, uy(fb - tick));
    cv.AlignedText(t, uy(fb + 3), ax.Label(t), 0, -1);
  }
  for (double t : ay.ticks) {
    cv.Line(xL, t, ux(fl + tick), t);
    cv.AlignedText(ux(fl - 4), t, ay.Label(t), 1, 0);
  }

  // Axis labels: X below the tick labels, Y above the frame's left edge,
  // each with the power of ten of its tick labels.
  // The axis labels describe the current curve (the first one drawn when
  // the current one is not).
  const CurveRecord* axisCurve = nullptr;
  if (const CurveRecord* bound = st.curves.BoundTo(AsInt(st.cs.CurrentCurve)); bound && bound->visible)
    axisCurve = bound;
  else if (const CurveRecord* current = st.curves.Find(st.curves.current); current && current->visible)
    axisCurve = current;
  else if (!shown.empty())
    axisCurve = shown.front().record;
  const CurveRecord plain;
  const CurveRecord& yCurve = axisCurve ? *axisCurve : plain;

  cv.SetPen(kBlack, 1);
  std::string xLabel = "E";
  const double eScale = axisCurve ? axisCurve->eScale : cs.EScale;
  if (eScale != 1.0) xLabel += " ×" + Number(eScale);
  xLabel += " /V";
  if (!ax.Factor().empty()) xLabel += "   (" + ax.Factor() + ")";
  cv.AlignedText(ux((fl + fr) / 2), uy(h - 3), xLabel, 0, 1);

  CurveTag yTag;
  yTag.transform = yCurve.transform;
  yTag.scale = yCurve.scale;
  std::string yLabel = YLabel(quantity, yTag);
  if (!ay.Factor().empty()) yLabel += (yLabel.empty() ? "" : "   ") + std::string("(") + ay.Factor() + ")";
  if (!yLabel.empty()) cv.AlignedText(ux(fl - tickWidth - 10), uy(ft - 6), yLabel, -1, 1);

  // The legend in the frame corner where it hides the fewest points of the
  // curves (the top right unless another corner hides fewer), in as many
  // columns as the frame's height needs; what does not fit at all is counted
  // in its last line.
  if (!shown.empty() && legendPlace != "none") {
    const bool outside = outsideWidth > 0;
    // The room the legend may take: 80 % of the frame inside it, the column
    // beside it outside.
    const double widthRoom = outside ? outsideWidth + 1 : (fr - fl) * 0.8;
    std::vector<std::string> texts;
    for (const PlotCurve& c : shown) {
      const CurveRecord& r = *c.record;
      texts.push_back(LegendText(r, r.transform == yCurve.transform && r.scale == yCurve.scale));
    }
    const double row = std::round(th * 1.3), swatch = legendSwatch, pad = legendPad;
    const int rowsRoom = std::max(1, static_cast<int>(((fb - ft) * 0.8 - 2 * pad + (row - th)) / row));
    size_t shownRows = std::min(texts.size(), static_cast<size_t>(rowsRoom));
    size_t columns = (texts.size() + shownRows - 1) / shownRows;
    std::vector<double> widths(columns, 0.0);
    auto layoutWidth = [&] {
      double total = 0;
      for (double wc : widths) total += pad + swatch + 6 + wc + pad;
      return total;
    };
    for (size_t k = 0; k < texts.size(); ++k)
      widths[k / shownRows] = std::max(widths[k / shownRows], cv.TextWidth(texts[k]));
    // Columns that do not fit side by side leave, and the last line says how many curves it left out.
    size_t listed = texts.size();
    while (columns > 1 && layoutWidth() >= widthRoom) {
      --columns;
      widths.pop_back();
      listed = columns * shownRows;
    }
    if (listed < texts.size()) {
      const size_t more = texts.size() - listed + 1;
      texts[listed - 1] = "… and " + std::to_string(more) + " more";
      widths.back() = std::max(widths.back(), cv.TextWidth(texts[listed - 1]));
    }
    const double boxW = layoutWidth();
    const double boxH = pad + row * static_cast<double>(std::min(shownRows, listed)) + pad - (row - th);
    // The points each corner would cover, in pixels of the frame.
    auto covered = [&](double x1, double y1) {
      size_t count = 0;
      for (const PlotCurve& c : shown)
        for (size_t i = c.from; i < c.to; ++i) {
          const double px = fl + (c.record->e[i] - a) / sx, py = ft + (ay.hi - c.record->i[i]) / sy;
          if (px >= x1 && px <= x1 + boxW && py >= y1 && py <= y1 + boxH) ++count;
        }
      return count;
    };
    const std::pair<double, double> corners[] = {
        {fr - 8 - boxW, ft + 8}, {fl + 8, ft + 8}, {fr - 8 - boxW, fb - 8 - boxH}, {fl + 8, fb - 8 - boxH}};
    static const char* const kCornerNames[] = {"top right", "top left", "bottom right", "bottom left"};
    double bx1 = corners[0].first, by1 = corners[0].second;
    if (outside) {
      bx1 = fr + 10, by1 = ft;
    } else if (legendPlace == "automatic" || legendPlace.empty()) {
      size_t fewest = covered(bx1, by1);
      for (const auto& [x1, y1] : corners) {
        if (fewest == 0) break;
        const size_t n = covered(x1, y1);
        if (n < fewest) fewest = n, bx1 = x1, by1 = y1;
      }
    } else {
      for (size_t k = 0; k < std::size(kCornerNames); ++k)
        if (legendPlace == kCornerNames[k]) bx1 = corners[k].first, by1 = corners[k].second;
    }
    if (boxW < widthRoom && boxH < (fb - ft) * 0.8 + 1) {
      cv.FillRect(ux(bx1), uy(by1), ux(bx1 + boxW), uy(by1 + boxH), kWhite);
      cv.SetPen(kLegendEdge, 1);
      cv.Rect(ux(bx1), uy(by1), ux(bx1 + boxW), uy(by1 + boxH));
      cv.SetAntialiasing(true);
      double colLeft = bx1;
      for (size_t col = 0; col < columns; ++col) {
        for (size_t rowIndex = 0; rowIndex < shownRows; ++rowIndex) {
          const size_t k = col * shownRows + rowIndex;
          if (k >= listed) break;
          const PlotCurve& c = shown[k];
          const double cy = by1 + pad + row * static_cast<double>(rowIndex) + th / 2;
          const bool more = listed < texts.size() && k == listed - 1;
          if (!more) {
            cv.SetPen(CurveColour(c.position), c.record->measured ? 1.2 : 1.6);
            if (c.record->measured)
              cv.Marker(ux(colLeft + pad + swatch / 2), uy(cy), CurveMarker(c.position), 6);
            else
              cv.Line(ux(colLeft + pad), uy(cy), ux(colLeft + pad + swatch), uy(cy));
          }
          cv.SetPen(kBlack, 1);
          cv.AlignedText(ux(colLeft + pad + swatch + 6), uy(cy), texts[k], -1, 0);
        }
        colLeft += pad + swatch + 6 + widths[col] + pad;
      }
      cv.SetAntialiasing(false);
    }
  }
  cv.SetPen(kBlack, 1);
  return true;
}

}  // namespace zorvan
