// The electrode potential of an implicit step through an uncompensated
// resistance, shared by the one- and two-dimensional grids.
#pragma once

#include <algorithm>
#include <cmath>

#include "params/core.h"

namespace zorvan::digital {

// The root of h(x) = x - e - ru * I(x), I(x) = current(x) being the step's
// total current at electrode potential x (reduction positive, so a reduction
// current holds the electrode positive of the applied potential e). The drop
// is taken at the step's own current: correcting by the current of the last
// sampled sub-step instead makes every step overshoot the one before once
// Ru dI/dE exceeds 1 (about 50 ohm for a reversible wave at 1 cm2, 1 mM and
// 0.1 V/s), and the curve then alternates from point to point with currents
// of either sign ten times the peak. The current falls as x rises, so h rises
// by at least 1 per volt and [e, e + Ru I(e)] brackets the root; the Illinois
// variant of regula falsi closes the bracket. Every return is at the last
// potential that `current` was called with. The potentials at which every
// rate constant stays finite are [lowest, highest].
template <class CurrentAt>
double OhmicRoot(double e, double ru, double lowest, double highest, CurrentAt&& current) {
  auto h = [&](double x) { return x - e - ru * current(x); };
  double a = e, fa = h(e);
  if (fa == 0.0) return e;
  // The far end e + Ru I(e) of the bracket may lie tens of volts away (a
  // large current through a large resistance), where the rate constants
  // overflow although the root does not lie there; it is first taken no
  // further than the potentials at which every rate constant stays finite.
  const double far = Finite(e - fa);
  double b = lowest <= highest ? std::clamp(far, lowest, highest) : far, fb = h(b);
  if (fb == 0.0) return b;
  if ((fa < 0.0) == (fb < 0.0) && b != far) {  // the root lies beyond: an overflow there is genuine
    b = far;
    fb = h(b);
    if (fb == 0.0) return b;
  }
  if ((fa < 0.0) == (fb < 0.0)) return b;  // no bracket (the current is not monotonic): one correction
  const double tolerance = 1e-12 * (1.0 + std::fabs(e));
  for (int i = 0; i < 100 && std::fabs(b - a) > tolerance && std::fabs(fb) > tolerance; ++i) {
    const double c = b - fb * (b - a) / (fb - fa);
    const double fc = h(c);
    if (fc == 0.0) return c;
    if ((fc < 0.0) != (fb < 0.0)) {
      a = b;
      fa = fb;
    } else {
      fa *= 0.5;
    }
    b = c;
    fb = fc;
  }
  return b;  // the last potential tried
}

}  // namespace zorvan::digital
