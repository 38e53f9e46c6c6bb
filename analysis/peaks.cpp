#include "analysis/peaks.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "sim/techniques.h"

namespace zorvan {

namespace {

using PointTable = Table<double, 0, kMaxPoints>;

// Neighbours a candidate needs on each side inside the search range.
constexpr int kSide = 4;

// A computed value that lies past the double range (a sum or a ratio of
// values near its ends) is the run-time error "Overflow", shown like any
// other, instead of a line that ends in nothing.
double Printable(double x) { return Finite(x); }

int ClampCount(int n) { return std::clamp(n, 0, kMaxPoints); }

// Index i is a peak of a: a(i-4) < a(i-2) < a(i-1) <= a(i) >= a(i+1) > a(i+2)
// > a(i+4), and a(i) > threshold.
template <class A>
bool IsPeak(const A& a, int i, double threshold) {
  return a(i - 2) > a(i - 4) && a(i + 2) > a(i + 4) && a(i - 1) > a(i - 2) && a(i + 1) > a(i + 2) &&
         a(i) >= a(i - 1) && a(i) >= a(i + 1) && a(i) > threshold;
}

// 2 % of the plotted Y span |yMax - yMin|. Limits of opposite signs near the
// ends of the double range have a span past it; the same 2 % is then taken of
// each limit first, so that a finite span never becomes an infinite threshold.
double Threshold(double yMax, double yMin) {
  const double span = std::fabs(yMax - yMin);
  return std::isfinite(span) ? 0.02 * span : std::fabs(0.02 * yMax - 0.02 * yMin);
}

// ---- Measured curves -----------------------------------------------------

// A measured curve's sweeps: [first, last] point ranges between its
// vertices. A vertex is where the potential turns by more than a few steps
// (so that jitter does not split a sweep).
std::vector<std::pair<int, int>> Sweeps(const CurveStore& cs, int s, int e) {
  std::vector<std::pair<int, int>> out;
  if (e - s < 2) {
    if (e >= s) out.emplace_back(s, e);
    return out;
  }
  std::vector<double> steps;
  for (int i = s; i < e; ++i) steps.push_back(std::fabs(cs.EData(i + 1) - cs.EData(i)));
  std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2), steps.end());
  const double tolerance = 3.0 * steps[steps.size() / 2];
  int start = s, far = s;
  double direction = 0.0;
  for (int i = s + 1; i <= e; ++i) {
    const double de = cs.EData(i) - cs.EData(far);
    if (direction == 0.0) {
      if (std::fabs(cs.EData(i) - cs.EData(start)) > tolerance)
        direction = cs.EData(i) > cs.EData(start) ? 1 : -1;
      far = i;
      continue;
    }
    if (de * direction >= 0.0) {
      far = i;
    } else if (-de * direction > tolerance) {  // turned back: far was the vertex
      out.emplace_back(start, far);
      start = far;
      direction = -direction;
      far = i;
    }
  }
  out.emplace_back(start, e);
  return out;
}

// The noise of y over [s, e] from its second differences (median absolute
// value; a smooth curve's own curvature hardly enters).
double NoiseLevel(const std::function<double(int)>& y, int s, int e) {
  std::vector<double> d;
  for (int i = s + 1; i < e; ++i) d.push_back(std::fabs(y(i + 1) - 2.0 * y(i) + y(i - 1)));
  if (d.empty()) return 0.0;
  std::nth_element(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(d.size() / 2), d.end());
  return d[d.size() / 2] / (0.6745 * std::sqrt(6.0));
}

// The value at i of the parabola fitted by least squares to y over the
// points of [i - h, i + h] inside [s, e] (in point index, which the
// potentials follow closely).
double Smoothed(const std::function<double(int)>& y, int i, int h, int s, int e) {
  const int a = std::max(s, i - h), b = std::min(e, i + h);
  double m[3][4] = {};
  for (int j = a; j <= b; ++j) {
    const double x = j - i, v = y(j);
    const double pw[3] = {1.0, x, x * x};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m[r][c] += pw[r] * pw[c];
      m[r][3] += pw[r] * v;
    }
  }
  if (b - a < 2) return y(i);
  // Gaussian elimination with partial pivoting on the 3 x 3 system.
  for (int k = 0; k < 3; ++k) {
    int piv = k;
    for (int r = k + 1; r < 3; ++r)
      if (std::fabs(m[r][k]) > std::fabs(m[piv][k])) piv = r;
    for (int c = 0; c < 4; ++c) std::swap(m[k][c], m[piv][c]);
    if (m[k][k] == 0.0) return y(i);
    for (int r = k + 1; r < 3; ++r) {
      const double f = m[r][k] / m[k][k];
      for (int c = k; c < 4; ++c) m[r][c] -= f * m[k][c];
    }
  }
  double coef[3];
  for (int k = 2; k >= 0; --k) {
    double v = m[k][3];
    for (int c = k + 1; c < 3; ++c) v -= m[k][c] * coef[c];
    coef[k] = v / m[k][k];
  }
  return coef[0];
}

struct FoundPeak {
  int index = 0;
  double value = 0.0;  // smoothed, signed
};

// The peaks of one sweep [s, e] of a measured curve: the maxima of the
// smoothed |I| that rise above both sides by more than the threshold (and
// by five noise levels), never within h points of the sweep's ends, where a
// vertex lies; of two maxima closer than the window the larger stays.
std::vector<FoundPeak> SweepPeaks(const std::function<double(int)>& y, int s, int e, double threshold) {
  std::vector<FoundPeak> out;
  const int n = e - s + 1;
  if (n < 9) return out;
  const double noise = NoiseLevel(y, s, e);
  double span = 0.0;
  for (int i = s; i <= e; ++i) span = std::max(span, std::fabs(y(i)));
  // A wider window the noisier the curve, never more than a tenth of the sweep.
  const double relative = span > 0.0 ? noise / span : 0.0;
  const int h =
      std::clamp(3 + static_cast<int>(std::lround(100.0 * relative)), 3, std::max(3, std::min(8, n / 10)));
  std::vector<double> sm(static_cast<size_t>(n)), a(static_cast<size_t>(n));
  // A curve without noise worth the name (a simulation's, say) is taken as
  // it is: its top is its largest point.
  const bool smooth = relative >= 1e-3;
  for (int i = s; i <= e; ++i) {
    sm[static_cast<size_t>(i - s)] = smooth ? Smoothed(y, i, h, s, e) : y(i);
    a[static_cast<size_t>(i - s)] = std::fabs(sm[static_cast<size_t>(i - s)]);
  }
  const double rise = std::max(threshold, 5.0 * noise);
  for (int k = h; k < n - h; ++k) {
    bool top = true;
    for (int j = std::max(0, k - h); j <= std::min(n - 1, k + h) && top; ++j)
      top = j == k || a[static_cast<size_t>(j)] < a[static_cast<size_t>(k)] ||
            (a[static_cast<size_t>(j)] == a[static_cast<size_t>(k)] && j > k);
    if (!top) continue;
    // Above both sides: the lowest point on each side before a higher one.
    double left = a[static_cast<size_t>(k)], right = left;
    bool leftOk = false, rightOk = false;
    for (int j = k - 1; j >= 0 && a[static_cast<size_t>(j)] <= a[static_cast<size_t>(k)]; --j) {
      left = std::min(left, a[static_cast<size_t>(j)]);
      leftOk = leftOk || a[static_cast<size_t>(k)] - left > rise;
    }
    for (int j = k + 1; j < n && a[static_cast<size_t>(j)] <= a[static_cast<size_t>(k)]; ++j) {
      right = std::min(right, a[static_cast<size_t>(j)]);
      rightOk = rightOk || a[static_cast<size_t>(k)] - right > rise;
    }
    if (!leftOk || !rightOk) continue;
    if (!out.empty() && k + s - out.back().index <= h) {
      if (a[static_cast<size_t>(k)] > std::fabs(out.back().value))
        out.back() = {k + s, sm[static_cast<size_t>(k)]};
      continue;
    }
    out.push_back({k + s, sm[static_cast<size_t>(k)]});
  }
  return out;
}

}  // namespace

std::vector<CurvePeak> MeasuredCurvePeaks(const CurveStore& cs, int c, int s, int e, double threshold) {
  std::vector<CurvePeak> out;
  if (c < 1 || c > kMaxCurves) return out;
  s = std::clamp(s, 1, kMaxPoints);
  e = std::clamp(e, 0, kMaxPoints);
  auto y = [&cs, c](int j) { return double(cs.IData(j, c)); };
  for (const auto& [from, to] : Sweeps(cs, s, e))
    for (const FoundPeak& p : SweepPeaks(y, from, to, threshold)) out.push_back({cs.EData(p.index), p.value});
  return out;
}

double ArrayMax(const PointTable& y, int n) {
  n = ClampCount(n);
  if (n < 1) return 0.0;
  double best = y[1];
  for (int i = 2; i <= n; ++i)
    if (y[i] > best) best = y[i];
  return best;
}

double ArrayMin(const PointTable& y, int n) {
  n = ClampCount(n);
  if (n < 1) return 0.0;
  double best = y[1];
  for (int i = 2; i <= n; ++i)
    if (y[i] < best) best = y[i];
  return best;
}

namespace {

// Find Peak on a measured curve c over s..e: peaks on the locally smoothed
// curve, sweep by sweep of its own potentials; the ratio and separation of
// a cyclic voltammogram of two sweeps with one peak each; the area
// (forward minus return, or of |I| for a single sweep) over the curve's own
// potential steps.
void MeasuredPeaks(const ParameterSet& ps, const CurveStore& cs, PeakTable& peaks, int c, int s, int e,
                   double threshold, const LineSink& print) {
  auto Print = [&print](const PrintLine& line) { print(line.str()); };
  s = std::max(s, 1);
  auto y = [&cs, c](int j) { return double(cs.IData(j, c)); };
  const auto sweeps = Sweeps(cs, s, e);
  int count = 0;
  for (const auto& [from, to] : sweeps) {
    for (const FoundPeak& p : SweepPeaks(y, from, to, threshold)) {
      if (count >= kMaxPeaks) break;
      ++count;
      peaks.PeakI(count, c) = p.value;
      peaks.PeakE(count, c) = cs.EData(p.index);
    }
  }
  peaks.PeakCount = count;
  for (int m = 1; m <= count; ++m)
    Print(PrintLine() << "Peak " << ';' << m << ';' << ":" << ',' << "Ep = " << ';' << peaks.PeakE(m, c)
                      << ',' << "Ip = " << ';' << peaks.PeakI(m, c));
  if (IsTechnique(AsInt(ps.Technique)) &&
      TechniqueEntry(AsInt(ps.Technique)).sampling == Sampling::SweepPoint && count == 2 &&
      sweeps.size() == 2) {
    const double first = peaks.PeakI(1, c);
    const int vertex = sweeps[0].second;
    const double ratio =
        std::fabs(peaks.PeakI(2, c) / first) + 0.485 * std::fabs(cs.IData(vertex, c) / first) + 0.08;
    Print(PrintLine() << "I pc/I pa = " << ';' << Printable(ratio));
    Print(PrintLine() << "Ep2 - Ep1 = " << ';' << Printable(peaks.PeakE(2, c) - peaks.PeakE(1, c)));
  }
  double area = 0.0;
  for (size_t k = 0; k < sweeps.size(); ++k) {
    const double sign = sweeps.size() == 1 ? 0.0 : (k % 2 == 0 ? 1.0 : -1.0);
    for (int i = sweeps[k].first; i < sweeps[k].second; ++i) {
      const double de = std::fabs(cs.EData(i + 1) - cs.EData(i));
      const double mean = 0.5 * (y(i) + y(i + 1));
      area += sign == 0.0 ? 0.5 * (std::fabs(y(i)) + std::fabs(y(i + 1))) * de : sign * mean * de;
    }
  }
  Print(PrintLine() << "Peak Area = " << ',' << Printable(area));
}

}  // namespace

void FindPeaks(const ParameterSet& ps, const CurveStore& cs, int s, int e, const PeakSpan& span,
               PeakTable& peaks, const LineSink& print) {
  auto Print = [&print](const PrintLine& line) { print(line.str()); };
  const bool singleSweep = ps.NCycles == 0.5;
  // The range and the curves stay inside the tables, whatever the counters say.
  s = std::clamp(s, 0, kMaxPoints);
  e = std::clamp(e, -1, kMaxPoints);
  // The switching point, kept inside the analysed range.
  const int sweep = std::clamp(AsInt(ps.SweepPoints), s, std::max(s, e));
  const int curves = std::min(AsInt(cs.CurveCount), kMaxCurves);

  for (int c = 1; c <= curves; ++c) {
    Print(PrintLine() << "Curve " << ';' << c << ';' << ":");
    for (int m = 1; m <= kMaxPeaks; ++m) {
      peaks.PeakE(m, c) = 0.0;
      peaks.PeakI(m, c) = 0.0;
    }
    peaks.PeakCount = 0;
    int count = 0;

    const double threshold = Threshold(span.yMax, span.yMin);
    auto a = [&cs, c](int j) { return std::fabs(cs.IData(j, c)); };
    const CurveTag* tag = cs.TagOf(c);
    if (tag != nullptr && tag->measured) {
      MeasuredPeaks(ps, cs, peaks, c, s, e, threshold, print);
      continue;
    }
    auto search = [&](int from, int to) {
      for (int i = from; i <= to && count < kMaxPeaks; ++i) {
        if (!IsPeak(a, i, threshold)) continue;
        ++count;
        peaks.PeakI(count, c) = cs.IData(i, c);
        peaks.PeakE(count, c) = cs.EData(i);
      }
    };
    if (singleSweep) {
      search(s + kSide, e - kSide);
    } else {
      search(s + kSide, sweep - kSide);
      search(sweep + kSide, e - kSide);
    }
    peaks.PeakCount = count;

    for (int m = 1; m <= count; ++m)
      Print(PrintLine() << "Peak " << ';' << m << ';' << ":" << ',' << "Ep = " << ';' << peaks.PeakE(m, c)
                        << ',' << "Ip = " << ';' << peaks.PeakI(m, c));

    if (IsTechnique(AsInt(ps.Technique)) &&
        TechniqueEntry(AsInt(ps.Technique)).sampling == Sampling::SweepPoint && count == 2 &&
        ps.NCycles == 1) {
      // The first peak stands above a threshold of at least 0, so it is not 0.
      const double first = peaks.PeakI(1, c);
      const double ratio =
          std::fabs(peaks.PeakI(2, c) / first) + 0.485 * std::fabs(cs.IData(sweep, c) / first) + 0.08;
      Print(PrintLine() << "I pc/I pa = " << ';' << Printable(ratio));
      Print(PrintLine() << "Ep2 - Ep1 = " << ';' << Printable(peaks.PeakE(2, c) - peaks.PeakE(1, c)));
    }

    double area = 0.0;
    if (e < s) {
      // No point in the range: nothing to add up.
    } else if (singleSweep) {
      for (int i = s; i <= e; ++i) area += a(i);
    } else {
      // The switching point enters both sums.
      for (int i = s; i <= sweep; ++i) area += cs.IData(i, c);
      for (int i = sweep; i <= e; ++i) area -= cs.IData(i, c);
    }
    area *= ps.EStep;
    Print(PrintLine() << "Peak Area = " << ',' << Printable(area));
  }
}

void FindHalfWave(const ParameterSet& ps, const CurveStore& cs, const LineSink& print,
                  const std::function<void(int curve)>& unknown) {
  auto Print = [&print](const PrintLine& line) { print(line.str()); };
  const int n = ClampCount(AsInt(ps.NData));
  const int curves = std::min(AsInt(cs.CurveCount), kMaxCurves);
  PointTable y{};
  for (int c = 1; c <= curves; ++c) {
    for (int i = 1; i <= n; ++i) y[i] = std::fabs(cs.IData(i, c));
    const double ymax = ArrayMax(y, n), ymin = ArrayMin(y, n);
    const double h = (ymax - ymin) / 2.0;
    const double lo = 0.95 * h, hi = 1.05 * h;
    Num halfWave;
    for (int i = 1; i <= n; ++i) {
      const double above = y[i] - ymin;
      if (lo <= above && above <= hi) {
        halfWave = cs.EData[i];
        break;
      }
    }
    Print(PrintLine() << "Peak " << ';' << c << ';' << ": " << ',' << "E1/2 = " << ';' << halfWave << ','
                      << "Id = " << ';' << Printable(ymax - ymin));
    if (halfWave.Empty() && unknown) unknown(c);
  }
}

}  // namespace zorvan
