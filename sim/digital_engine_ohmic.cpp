// The ohmic drop: the electrode potential of an implicit step through an
// uncompensated resistance, found at the step's own current.
#include <algorithm>
#include <cmath>

#include "sim/digital_engine_run.h"
#include "sim/ohmic_root.h"

namespace zorvan::digital {

// The electrode potential of an implicit step with an uncompensated
// resistance (see OhmicRoot). The reduced right-hand sides are already in
// g.rhs; each trial is one surface solve, and k is left at the returned
// potential.
double OhmicPotential(Run& g, const BlockSystem& sys, double e, Kinetics& k) {
  SpeciesVector trial{}, current{};
  double lowest = 0.0, highest = 0.0;
  RateLimits(g, lowest, highest);
  return OhmicRoot(e, g.ru, lowest, highest, [&](double x) {
    SetKinetics(g, x, k);
    Require(SolveSurface(sys, k.matrix, g.rhs, trial));
    return Currents(g, k, trial, current);
  });
}

void RateLimits(const Run& g, double& lowest, double& highest) {
  lowest = -HUGE_VAL;
  highest = HUGE_VAL;
  for (int r = 1; r <= g.nHet; ++r) {
    const double slope =
        std::fabs(g.nElec[r] * g.frt) * std::fmax(std::fabs(g.alpha[r]), std::fabs(1.0 - g.alpha[r]));
    if (!(slope > 0.0)) continue;
    const double span = 600.0 / slope;  // exp(600) times any rate constant stays finite
    lowest = std::fmax(lowest, g.eFormal[r] - span);
    highest = std::fmin(highest, g.eFormal[r] + span);
  }
}

}  // namespace zorvan::digital
