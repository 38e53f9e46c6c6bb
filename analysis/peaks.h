// Peak analysis of the stored curves: the peaks of every curve with their
// potentials and heights, the peak-current ratio and separation of one full
// cycle, the peak area, and the half-wave potential with the wave height.
// Both analyses work on the absolute values of curves 1..CurveCount and write
// their result lines to a line sink; the peak search fills a peak table.
#pragma once

#include <functional>
#include <vector>

#include "params/core.h"
#include "params/curve_store.h"
#include "params/number_text.h"
#include "params/parameter_set.h"

namespace zorvan {

// The largest (smallest) of elements 1..n of y, scanning upwards from element
// 1 and replacing the current best only on a strictly larger (smaller)
// element. n is clamped to the table's capacity; n < 1 gives 0.
double ArrayMax(const Table<double, 0, kMaxPoints>& y, int n);
double ArrayMin(const Table<double, 0, kMaxPoints>& y, int n);

// The peaks found: PeakE(m, c) and PeakI(m, c) for the m = 1 .. 20 peaks of
// curve c (0 past the last one found), PeakCount those of the last curve
// searched.
struct PeakTable {
  Num PeakCount;
  Table2<Num, 0, kMaxPeaks, 0, kMaxCurves> PeakE, PeakI;
};

// The Y span the 2 % threshold of the search is taken from: the plotted Y
// limits (the last run's extremes, as the plot left them).
struct PeakSpan {
  double yMax = 0.0, yMin = 0.0;
};

// For each curve c = 1..CurveCount: prints "Curve " c ":", finds the peaks of
// |IData(., c)| whose candidate index has four points on each side inside
// s..e (on a cycle, separately on the forward sweep up to SweepPoints and on
// the return part) with a(i-4) < a(i-2) < a(i-1) <= a(i) >= a(i+1) > a(i+2) >
// a(i+4) (a(i-3) and a(i+3) are not looked at) and a(i) above 2 % of the
// plotted Y span |yMax - yMin|; at most 20 peaks a curve, in order of i. Prints one "Peak " line per peak,
// the "I pc/I pa = " and "Ep2 - Ep1 = " lines for a cyclic voltammogram of one
// full cycle with exactly two peaks, and "Peak Area = ".
//
// SweepPoints is what the last simulation left; importing does not change it.
// A value outside s..e (a longer simulation before an import, or none at all)
// is taken as the nearer end, so that neither the search nor the area reads
// points outside the analysed range.
//
// A ratio, separation or area past the double range raises
// RuntimeError("Overflow") before its line is printed.
//
// A curve tagged measured (imported) is searched otherwise, on its own
// potentials: sweep by sweep between its vertices, on the curve smoothed by
// a parabola over a window that grows with its noise; a peak must rise
// above both sides, is never within the window of a sweep's end (a
// vertex), and of two within a window the larger stays. Ip is the smoothed
// value. The ratio lines need two sweeps with one peak each; the area is
// forward minus return (|I| for a single sweep) over the curve's own steps.
// The peaks go into peaks.
void FindPeaks(const ParameterSet& ps, const CurveStore& cs, int s, int e, const PeakSpan& span,
               PeakTable& peaks, const LineSink& print);

// The peaks the measured-curve search finds on curve c over s..e, above
// threshold: potential and smoothed signed value, in order.
struct CurvePeak {
  double e = 0.0, i = 0.0;
};
std::vector<CurvePeak> MeasuredCurvePeaks(const CurveStore& cs, int c, int s, int e, double threshold);

// For each curve c = 1..CurveCount, over points 1..NData of |IData(., c)|:
// the first point whose height above the minimum lies within 0.95 to 1.05 of
// half the span gives E1/2 (empty when none does); prints "Peak " c ": ",
// "E1/2 = ", "Id = " span.
// `unknown`, when given, hears of every curve whose E1/2 stays empty (no
// point lies within 5 % of its half height).
void FindHalfWave(const ParameterSet& ps, const CurveStore& cs, const LineSink& print,
                  const std::function<void(int curve)>& unknown = {});

}  // namespace zorvan
