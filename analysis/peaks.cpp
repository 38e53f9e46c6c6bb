#include "analysis/peaks.h"

#include <algorithm>
#include <cmath>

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

}  // namespace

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

void FindPeaks(ParameterSet& ps, const CurveStore& cs, int s, int e, const LineSink& print) {
  auto Print = [&print](const PrintLine& line) { print(line.str()); };
  const bool singleSweep = ps.NCycles == 0.5;
  // The range and the curves stay inside the tables, whatever the counters say.
  s = std::clamp(s, 0, kMaxPoints);
  e = std::clamp(e, -1, kMaxPoints);
  // The switching point, kept inside the analysed range.
  const int sweep = std::clamp(AsInt(ps.SweepPoints), s, std::max(s, e));
  const int curves = std::min(AsInt(ps.CurveCount), kMaxCurves);

  for (int c = 1; c <= curves; ++c) {
    Print(PrintLine() << "Curve " << ';' << c << ';' << ":");
    for (int m = 1; m <= kMaxPeaks; ++m) {
      ps.PeakE(m, c) = 0.0;
      ps.PeakI(m, c) = 0.0;
    }
    ps.PeakCount = 0;
    int count = 0;

    const double threshold = Threshold(ps.YMax, ps.YMin);
    auto a = [&cs, c](int j) { return std::fabs(cs.IData(j, c)); };
    auto search = [&](int from, int to) {
      for (int i = from; i <= to && count < kMaxPeaks; ++i) {
        if (!IsPeak(a, i, threshold)) continue;
        ++count;
        ps.PeakI(count, c) = cs.IData(i, c);
        ps.PeakE(count, c) = cs.EData(i);
      }
    };
    if (singleSweep) {
      search(s + kSide, e - kSide);
    } else {
      search(s + kSide, sweep - kSide);
      search(sweep + kSide, e - kSide);
    }
    ps.PeakCount = count;

    for (int m = 1; m <= count; ++m)
      Print(PrintLine() << "Peak " << ';' << m << ';' << ":" << ',' << "Ep = " << ';' << ps.PeakE(m, c) << ','
                        << "Ip = " << ';' << ps.PeakI(m, c));

    if (IsTechnique(AsInt(ps.Technique)) &&
        TechniqueEntry(AsInt(ps.Technique)).sampling == Sampling::SweepPoint && count == 2 &&
        ps.NCycles == 1) {
      // The first peak stands above a threshold of at least 0, so it is not 0.
      const double first = ps.PeakI(1, c);
      const double ratio =
          std::fabs(ps.PeakI(2, c) / first) + 0.485 * std::fabs(cs.IData(sweep, c) / first) + 0.08;
      Print(PrintLine() << "I pc/I pa = " << ';' << Printable(ratio));
      Print(PrintLine() << "Ep2 - Ep1 = " << ';' << Printable(ps.PeakE(2, c) - ps.PeakE(1, c)));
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
  const int curves = std::min(AsInt(ps.CurveCount), kMaxCurves);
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
