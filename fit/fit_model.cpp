// The simulation as the fitter's model.
#include "fit/fit_model.h"

#include "app/state.h"
#include "sim/driver.h"

namespace zorvan {

Num& FitSlotMember(ParameterSet& ps, int slot) {
  if (slot >= 1 && slot <= 4) return ps.CInit(slot);
  if (slot >= 5 && slot <= 7) return ps.StdRate(slot - 4);
  if (slot >= 8 && slot <= 10) return ps.Alpha(slot - 7);
  if (slot >= 11 && slot <= 13) return ps.EFormal(slot - 10);
  if (slot >= 14 && slot <= 16) return ps.ForwardRate(slot - 13);
  if (slot >= 17 && slot <= 19) return ps.BackwardRate(slot - 16);
  throw RuntimeError(err::kSubscript);
}

void WriteFitTrial(ParameterSet& ps, const FitVector& q) {
  const int n = AsInt(ps.FitCount);
  for (int k = 1; k <= n; ++k) FitSlotMember(ps, AsInt(ps.FitSlots(k))) = q(k);
}

void FitModel(State& st, const FitVector& q, FitCurve& yc) {
  WriteFitTrial(st.ps, q);
  Simulate(st);
  WriteFitTrial(st.ps, q);
  // The fit's curve slot; a simulation that failed leaves what the slot held.
  const int m = AsInt(st.ps.NData);
  for (int i = 1; i <= m; ++i) yc(i) = st.cs.IData(i, 2);
}

ModelCurve SimulationModel(State& st) {
  ModelCurve model;
  model.evaluate = [&st](const FitVector& q, FitCurve& yc) { FitModel(st, q, yc); };
  model.points = [&st] { return AsInt(st.ps.NData); };
  return model;
}

}  // namespace zorvan
