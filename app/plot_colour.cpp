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
#include <string>
#include <vector>

#include "app/plot.h"
#include "app/state.h"
#include "params/core.h"

namespace zorvan {

namespace {

// Colour-blind-safe colours, one per curve slot.
constexpr Colour kCurveColours[kMaxCurves] = {
    {0, 114, 178}, {213, 94, 0}, {0, 158, 115}, {204, 121, 167}, {230, 159, 0}};
constexpr Canvas::MarkerShape kMarkers[kMaxCurves] = {
    Canvas::MarkerShape::Circle, Canvas::MarkerShape::Square, Canvas::MarkerShape::Triangle,
    Canvas::MarkerShape::Diamond, Canvas::MarkerShape::Cross};
// The colour and marker of curve slot c (1..kMaxCurves).
Colour CurveColour(int c) { return kCurveColours[std::clamp(c, 1, kMaxCurves) - 1]; }
Canvas::MarkerShape CurveMarker(int c) { return kMarkers[std::clamp(c, 1, kMaxCurves) - 1]; }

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

std::string LegendText(const CurveTag& tag, int slot, bool sameAsAxis) {
  std::string s = tag.name.empty() ? "curve " + std::to_string(slot) : tag.name;
  if (sameAsAxis) return s;
  if (!tag.transform.empty()) s += ", " + tag.transform;
  if (tag.scale != 1.0) s += " ×" + Number(tag.scale);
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
  ParameterSet& ps = st.ps;
  const CurveStore& cs = st.cs;
  FormsModel& f = st.forms;
  const PlotZoom& zoom = st.zoom;

  const bool xAuto = f.At("formOption", "Xauto").value != 0;
  const bool yAuto = f.At("formOption", "Yauto").value != 0;
  const bool xDir = f.At("formOption", "CheckXdir").value != 0;
  const std::string quantity = f.At("formOption", "ComboY").SelectedItem();

  const int first = AsInt(ps.FirstIndex);
  const int last = AsInt(ps.LastIndex);
  const int curves = AsInt(ps.CurveCount);
  const auto& E = cs.EData;
  const auto& I = cs.IData;

  // The data ranges: the zoom, the typed limits or the data with a margin.
  Axis ax, ay;
  if (zoom.on) {
    ax.lo = zoom.xMin, ax.hi = zoom.xMax, ay.lo = zoom.yMin, ay.hi = zoom.yMax;
  } else {
    if (xAuto) {
      ax.lo = ax.hi = E(first);
      for (int i = first; i <= last; ++i) ax.lo = std::min(ax.lo, E(i)), ax.hi = std::max(ax.hi, E(i));
    } else {
      ax.lo = ps.XMin, ax.hi = ps.XMax;
    }
    if (yAuto) {
      bool any = false;
      for (int c = 1; c <= curves; ++c)
        for (int i = first; i <= last && CurveOnCurrentAxis(st, c); ++i) {
          const double v = I(i, c);
          if (!any) ay.lo = ay.hi = v, any = true;
          ay.lo = std::min(ay.lo, v), ay.hi = std::max(ay.hi, v);
        }
      const double pad = 0.05 * (ay.hi - ay.lo);
      ay.lo = Finite(ay.lo - pad), ay.hi = Finite(ay.hi + pad);
    } else {
      ay.lo = ps.YMin, ay.hi = ps.YMax;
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
  const double fr = std::round(w - 14), fb = std::round(h - 2.6 * th);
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
  if (ps.GridOn == 1.0) {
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
  // A curve written on another potential axis is not drawn (its currents
  // would be shown at potentials they do not belong to); the legend names it.
  std::vector<int> drawn, elsewhere;
  for (int c = 1; c <= curves && c <= kMaxCurves; ++c) {
    if (!CurveOnCurrentAxis(st, c)) {
      elsewhere.push_back(c);
      continue;
    }
    const CurveTag* tag = cs.TagOf(c);
    const Colour colour = CurveColour(c);
    if (tag && tag->measured) {
      // Markers, thinned where they would lie on top of each other.
      cv.SetPen(colour, 1.2);
      const int n = last - first + 1;
      const int every = std::max(1, static_cast<int>(n / std::max(1.0, (fr - fl) / 4.0)));
      for (int i = first; i <= last; i += every) cv.Marker(E(i), I(i, c), CurveMarker(c), 6);
    } else {
      cv.SetPen(colour, 1.6);
      for (int i = first + 1; i <= last; ++i) cv.Line(E(i - 1), I(i - 1, c), E(i), I(i, c));
      if (first == last) cv.Marker(E(first), I(first, c), CurveMarker(c), 4);
    }
    drawn.push_back(c);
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
  cv.SetPen(kBlack, 1);
  std::string xLabel = "E";
  if (cs.EScale != 1.0) xLabel += " ×" + Number(cs.EScale);
  xLabel += " /V";
  if (!ax.Factor().empty()) xLabel += "   (" + ax.Factor() + ")";
  cv.AlignedText(ux((fl + fr) / 2), uy(h - 3), xLabel, 0, 1);

  const int current = AsInt(ps.CurrentCurve);
  const CurveTag* axisTag =
      cs.TagOf(std::find(drawn.begin(), drawn.end(), current) != drawn.end() ? current : 1);
  const CurveTag plain;
  const CurveTag& yTag = axisTag ? *axisTag : plain;
  std::string yLabel = YLabel(quantity, yTag);
  if (!ay.Factor().empty()) yLabel += (yLabel.empty() ? "" : "   ") + std::string("(") + ay.Factor() + ")";
  if (!yLabel.empty()) cv.AlignedText(ux(fl - tickWidth - 10), uy(ft - 6), yLabel, -1, 1);

  // The legend in the frame's top right corner: the curves drawn, then in
  // grey those written on another potential axis.
  std::vector<int> listed = drawn;
  listed.insert(listed.end(), elsewhere.begin(), elsewhere.end());
  if (!listed.empty()) {
    std::vector<std::string> texts;
    double textWidth = 0;
    for (int c : listed) {
      const CurveTag* tag = cs.TagOf(c);
      const CurveTag& t = tag ? *tag : plain;
      const bool same = t.transform == yTag.transform && t.scale == yTag.scale;
      texts.push_back(LegendText(t, c, same));
      if (std::find(elsewhere.begin(), elsewhere.end(), c) != elsewhere.end())
        texts.back() += " (other potentials, not drawn)";
      textWidth = std::max(textWidth, cv.TextWidth(texts.back()));
    }
    const double row = std::round(th * 1.3), swatch = 22, pad = 6;
    const double boxW = pad + swatch + 6 + textWidth + pad;
    const double boxH = pad + row * static_cast<double>(listed.size()) + pad - (row - th);
    const double bx1 = fr - 8 - boxW, by1 = ft + 8;
    if (boxW < (fr - fl) * 0.8 && boxH < (fb - ft) * 0.8) {
      cv.FillRect(ux(bx1), uy(by1), ux(bx1 + boxW), uy(by1 + boxH), kWhite);
      cv.SetPen(kLegendEdge, 1);
      cv.Rect(ux(bx1), uy(by1), ux(bx1 + boxW), uy(by1 + boxH));
      cv.SetAntialiasing(true);
      for (size_t k = 0; k < listed.size(); ++k) {
        const int c = listed[k];
        const double cy = by1 + pad + row * static_cast<double>(k) + th / 2;
        if (k < drawn.size()) {
          const CurveTag* tag = cs.TagOf(c);
          cv.SetPen(CurveColour(c), tag && tag->measured ? 1.2 : 1.6);
          if (tag && tag->measured)
            cv.Marker(ux(bx1 + pad + swatch / 2), uy(cy), CurveMarker(c), 6);
          else
            cv.Line(ux(bx1 + pad), uy(cy), ux(bx1 + pad + swatch), uy(cy));
          cv.SetPen(kBlack, 1);
        } else {
          cv.SetPen(kZero, 1);
        }
        cv.AlignedText(ux(bx1 + pad + swatch + 6), uy(cy), texts[k], -1, 0);
      }
      cv.SetAntialiasing(false);
    }
  }
  cv.SetPen(kBlack, 1);
  return true;
}

}  // namespace zorvan
