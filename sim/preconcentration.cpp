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

double PreconcentrationFactor(const ParameterSet& ps, const PreconcentrationStep& step) {
  const double pConst = step.transportConst, stirRpm = step.stirRpm, tPre = step.time, ePre = step.potential;
  // Mass transport to the stirred electrode.
  double transport = pConst * RealPow(ps.DCoef(1), 2.0 / 3.0) * Div(ps.Area, ps.ElectrodeVolume) *
                     Sqrt(stirRpm * 2 * kPi / 60) * RealPow(ps.Viscosity, -1.0 / 6.0) * tPre;
  // The share of A reduced at the preconcentration potential.
  double nernst = Exp(Div(Div((ePre - ps.EFormal(1)) * kFaraday * ps.NElec(1), ps.TempK), kGasConst));
  return Div(Finite(transport), 1 + nernst);
}

}  // namespace zorvan
