// The fit parameter table: which parameter-set member each fit slot stands for.
#include "fit/fit_model.h"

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

}  // namespace zorvan
