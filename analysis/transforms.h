// Curve transforms: integration, differentiation, semi-differentiation and
// the axis scalings of the Analysis menu, on the curve store. The kernels
// themselves are in numerics/calculus.h.
//
// Every transform assumes equally spaced points and takes the step from the
// first two potentials, h = |x(2) - x(1)|, always positive whatever the scan
// direction. A curve with fewer than two points, or whose first two
// potentials are equal, is refused: the store transforms raise RuntimeError
// (kTooFewPoints, kZeroStep) before touching anything. The same holds for an
// arithmetic failure (a result too large for a number): each store transform
// works on a copy and writes the store only when every value is finite.
#pragma once

#include "numerics/calculus.h"
#include "params/core.h"
#include "params/curve_store.h"
#include "params/parameter_set.h"

namespace zorvan {

// One value per point, points 1..kMaxPoints.
using PointTable = Table<double, 0, kMaxPoints>;

inline constexpr const char* kZeroStep = "The first two potentials are equal";

// The Analysis menu's scale of the semi-derivative: 2 / sqrt(pi h), the
// half-order operator with the potential as variable (so the semi-integral
// of a reversible sweep levels at n F A C sqrt(D v)).
double MenuSemiScale(double h);

// Step h = |x(2) - x(1)| of a potential table of n points; raises
// RuntimeError(kTooFewPoints) for n < 2 and RuntimeError(kZeroStep) for h = 0.
double PotentialStep(const PointTable& x, int n);

// ---- The store transforms: EData and IData(., CurrentCurve), points 1..NData ----
// Each raises RuntimeError and leaves the store unchanged on failure.

// Also leaves the running integral in work.CurveWork(., CurrentCurve).
void Integrate(const ParameterSet& ps, CurveStore& cs, WorkTables& work);
void Differentiate(const ParameterSet& ps, CurveStore& cs);
void SemiDifferentiate(const ParameterSet& ps, CurveStore& cs);
// Integrate, then SemiDifferentiate (refused as a whole when either fails).
void SemiIntegrate(const ParameterSet& ps, CurveStore& cs, WorkTables& work);
// EData(i) *= factor: every curve shares the axis.
void ScaleX(const ParameterSet& ps, CurveStore& cs, double factor);
// IData(i, CurrentCurve) *= factor: only the current curve changes.
void ScaleY(const ParameterSet& ps, CurveStore& cs, double factor);

}  // namespace zorvan
