// The fit parameter table: which parameter-set member each fit slot stands for.
#include "fit/fit_model.h"

namespace zorvan {

Num& FitSlotMember(ParameterSet& ps, int slot) {
  using P = FitParam;
  if (slot >= FitSlot(P::CInit, 1) && slot <= FitSlot(P::CInit, 4))
    return ps.CInit(slot - FitSlot(P::CInit, 0));
  if (slot >= FitSlot(P::StdRate, 1) && slot <= FitSlot(P::StdRate, 3))
    return ps.StdRate(slot - FitSlot(P::StdRate, 0));
  if (slot >= FitSlot(P::Alpha, 1) && slot <= FitSlot(P::Alpha, 3))
    return ps.Alpha(slot - FitSlot(P::Alpha, 0));
  if (slot >= FitSlot(P::EFormal, 1) && slot <= FitSlot(P::EFormal, 3))
    return ps.EFormal(slot - FitSlot(P::EFormal, 0));
  if (slot >= FitSlot(P::ForwardRate, 1) && slot <= FitSlot(P::ForwardRate, 3))
    return ps.ForwardRate(slot - FitSlot(P::ForwardRate, 0));
  if (slot >= FitSlot(P::BackwardRate, 1) && slot <= FitSlot(P::BackwardRate, 3))
    return ps.BackwardRate(slot - FitSlot(P::BackwardRate, 0));
  throw RuntimeError(err::kSubscript);
}

FitVector FitSlotValues(const ParameterSet& ps) {
  FitVector v{};
  for (int s = 1; s <= AsInt(ps.MechSpecies); ++s) v(FitSlot(FitParam::CInit, s)) = ps.CInit(s);
  for (int r = 1; r <= AsInt(ps.NHet); ++r) {
    v(FitSlot(FitParam::StdRate, r)) = ps.StdRate(r);
    v(FitSlot(FitParam::Alpha, r)) = ps.Alpha(r);
    v(FitSlot(FitParam::EFormal, r)) = ps.EFormal(r);
  }
  for (int h = 1; h <= AsInt(ps.NHom); ++h) {
    v(FitSlot(FitParam::ForwardRate, h)) = ps.ForwardRate(h);
    v(FitSlot(FitParam::BackwardRate, h)) = ps.BackwardRate(h);
  }
  return v;
}

void WriteFitTrial(ParameterSet& ps, const FitVector& q) {
  const int n = AsInt(ps.FitCount);
  for (int k = 1; k <= n; ++k) FitSlotMember(ps, AsInt(ps.FitSlots(k))) = q(k);
}

}  // namespace zorvan
