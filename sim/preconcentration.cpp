#include "sim/preconcentration.h"

#include <cmath>

#include "params/core.h"

namespace zorvan {

namespace {

// x^y for the model's fractional powers: a negative base has no real power.
double RealPow(double x, double y) {
  if (x < 0.0 && y != std::floor(y)) throw RuntimeError(err::kInvalidCall);
  if (x == 0.0 && y < 0.0) throw RuntimeError(err::kDivisionByZero);
  return Pow(x, y);
}

}  // namespace

double PreconcentrationFactor(const Experiment& x, const PreconcentrationStep& step) {
  const double pConst = step.transportConst, stirRpm = step.stirRpm, tPre = step.time, ePre = step.potential;
  const ElectrodeReactionValues& r = x.reactions[0];
  // Mass transport to the stirred electrode.
  double transport = pConst * RealPow(x.species[0].diffusion, 2.0 / 3.0) *
                     Div(ElectrodeArea(x.electrode), ElectrodeVolume(x.electrode)) *
                     Sqrt(stirRpm * 2 * kPi / 60) * RealPow(x.electrode.viscosity, -1.0 / 6.0) * tPre;
  // The share of A reduced at the preconcentration potential.
  double nernst =
      Exp(Div(Div((ePre - r.eFormal) * kFaraday * r.electrons, x.conditions.temperature), kGasConst));
  return Div(Finite(transport), 1 + nernst);
}

}  // namespace zorvan
