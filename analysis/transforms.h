// Curve transforms: integration, differentiation, semi-differentiation and
// the axis scalings of the Analysis menu, plus the column forms the
// analytical simulation applies to its work table.
//
// Every transform assumes equally spaced points and takes the step from the
// first two potentials, h = |x(2) - x(1)|, always positive whatever the scan
// direction. A curve with fewer than two points, or whose first two
// potentials are equal, is refused: the store transforms raise RuntimeError
// (kTooFewPoints, kZeroStep) before touching anything, and the menu commands
// show "Error: " + description + "!" and leave the curve as it was. The same
// holds for an arithmetic failure (a result too large for a number): each
// store transform works on a copy and writes the store only when every value
// is finite.
#pragma once

#include "params/core.h"

namespace zorvan {

struct State;

// One value per point, points 1..kMaxPoints.
using PointTable = Table<double, 0, kMaxPoints>;

inline constexpr const char* kTooFewPoints = "At least two data points are needed";
inline constexpr const char* kZeroStep = "The first two potentials are equal";

// ---- Kernels on points 1..n of one column (n <= kMaxPoints) ----

// Running rectangle sum, the first point included: y(i) = h * (y(1) + ... + y(i)).
void IntegratePoints(PointTable& y, int n, double h);
// Central differences, one-sided at the ends, divided by h. n >= 2, h != 0.
void DifferentiatePoints(PointTable& y, int n, double h);
// Half-order derivative by the Riemann–Liouville convolution sum with scale
// g: after removing y(1), D(i) = g * (u(i) + sum_{j<i} w(i-j) u(j)) for
// i = 3..n-1 with w(k) = sqrt(k+1) - 2 sqrt(k) + sqrt(k-1); the ends are
// copied from their neighbours (D(n) = D(n-1), D(1) = D(2) = D(3)) and y(1)
// is added back. Each weight is computed once per call. For n <= 3 every
// point becomes y(1).
void SemiDifferentiatePoints(PointTable& y, int n, double g);
// The Analysis menu's scale of the semi-derivative: 2 / sqrt(pi h), the
// half-order operator with the potential as variable (so the semi-integral
// of a reversible sweep levels at n F A C sqrt(D v)).
double MenuSemiScale(double h);

// Step h = |x(2) - x(1)| of a potential table of n points; raises
// RuntimeError(kTooFewPoints) for n < 2 and RuntimeError(kZeroStep) for h = 0.
double PotentialStep(const PointTable& x, int n);

// ---- Column forms for the work table CurveWork (points 1..n) ----

void DifferentiateWorkColumn(State& st, int column, int n, double h);
void SemiDifferentiateWorkColumn(State& st, int column, int n, double g);

// ---- The store transforms: EData and IData(., CurrentCurve), points 1..NData ----
// Each raises RuntimeError and leaves the store unchanged on failure.

// Also leaves the running integral in CurveWork(., CurrentCurve).
void Integrate(State& st);
void Differentiate(State& st);
void SemiDifferentiate(State& st);
// Integrate, then SemiDifferentiate (refused as a whole when either fails).
void SemiIntegrate(State& st);
// EData(i) *= factor: every curve shares the axis.
void ScaleX(State& st, double factor);
// IData(i, CurrentCurve) *= factor: only the current curve changes.
void ScaleY(State& st, double factor);

// ---- The Analysis menu commands ----
// Each runs its transform; on failure it shows "Error: " + description + "!"
// and returns false with the store unchanged. On true the caller redraws the
// plot once.

bool SemiDifferentiateCommand(State& st);      // mnuSemi
bool SemiIntegrateCommand(State& st);          // mnuSemiInte
bool DifferentiateCommand(State& st);          // mnuDerivative
bool IntegrateCommand(State& st);              // mnuIntegral
bool ScaleXCommand(State& st, double factor);  // mnu1000X .. mnu0001X, mnuMinusX (-1)
bool ScaleYCommand(State& st, double factor);  // mnu1000Y .. mnu0001Y, mnuMinusY (-1)

}  // namespace zorvan
