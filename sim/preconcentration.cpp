#include "sim/preconcentration.h"

#include <cmath>

#include "app/state.h"
#include "params/core.h"
#include "params/number_text.h"

namespace zorvan {

namespace {

// x^y for the model's fractional powers: a negative base has no real power.
double RealPow(double x, double y) {
  if (x < 0.0 && y != std::floor(y)) throw RuntimeError(err::kInvalidCall);
  if (x == 0.0 && y < 0.0) throw RuntimeError(err::kDivisionByZero);
  return Pow(x, y);
}

}  // namespace

double PreconcentrationFactor(State& st) {
  const ParameterSet& ps = st.ps;
  // A field that holds no number fails the computation.
  auto field = [&st](const char* name) {
    double v = 0;
    if (!ReadNumberStrict(st.forms.At("FormExpr", name).text, v)) throw RuntimeError(err::kTypeMismatch);
    return v;
  };
  double pConst = field("txtPconst");
  double stirRpm = field("txtRStir");
  double tPre = field("txtTPre");
  double ePre = field("txtEPre");
  // Mass transport to the stirred electrode.
  double transport = pConst * RealPow(ps.DCoef(1), 2.0 / 3.0) * Div(ps.Area, ps.ElectrodeVolume) *
                     Sqrt(stirRpm * 2 * kPi / 60) * RealPow(ps.Viscosity, -1.0 / 6.0) * tPre;
  // The share of A reduced at the preconcentration potential.
  double nernst = Exp(Div(Div((ePre - ps.EFormal(1)) * kFaraday * ps.NElec(1), ps.TempK), kGasConst));
  return Div(Finite(transport), 1 + nernst);
}

}  // namespace zorvan
