// The fit parameter table: which parameter-set member each fit slot stands for.
#include "fit/fit_model.h"

#include <array>

#include "sim/pre_equilibrium.h"

namespace zorvan {

// Converts between a fit slot number and the value it stands for, in a ParameterSet or in an
// Experiment. Code that starts from a slot number first resolves it here to a group and a 1-based
// index, so a slot outside 1 to 19 throws before a member is chosen for it. WithFitTrial changes a
// copy and rederives the dependent state, whereas WriteFitTrial overwrites the caller's set in
// place and derives nothing.
FitSlotEntry FitSlotEntryOf(int slot) {
  if (slot < 1 || slot > kFitSlots) throw RuntimeError(err::kSubscript);
  // The groups in slot order, each starting after the one before.
  constexpr FitParam kGroups[] = {FitParam::BackwardRate, FitParam::ForwardRate, FitParam::EFormal,
                                  FitParam::Alpha,        FitParam::StdRate,     FitParam::CInit};
  // The highest offset is tested first, so the first group whose offset lies below the slot owns
  // it: slot 12 is not above 16 or 13 but is above 10, which gives EFormal with index 2. With
  // CInit first, every slot would match it.
  for (FitParam param : kGroups)
    if (slot > FitSlot(param, 0)) return {param, slot - FitSlot(param, 0)};
  throw RuntimeError(err::kSubscript);
}

Num& FitSlotMember(ParameterSet& ps, int slot) {
  const FitSlotEntry entry = FitSlotEntryOf(slot);
  switch (entry.param) {
    case FitParam::CInit:
      return ps.CInit(entry.index);
    case FitParam::StdRate:
      return ps.StdRate(entry.index);
    case FitParam::Alpha:
      return ps.Alpha(entry.index);
    case FitParam::EFormal:
      return ps.EFormal(entry.index);
    case FitParam::ForwardRate:
      return ps.ForwardRate(entry.index);
    case FitParam::BackwardRate:
      return ps.BackwardRate(entry.index);
  }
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

namespace {

// The value of a slot in an experiment, const or not.
template <class X>
auto& SlotOf(X& x, int slot) {
  const FitSlotEntry entry = FitSlotEntryOf(slot);
  // Slot indices count from 1, the experiment's containers from 0.
  const auto i = static_cast<size_t>(entry.index - 1);
  switch (entry.param) {
    case FitParam::CInit:
      return x.species.at(i).concentration;
    case FitParam::StdRate:
      return x.reactions.at(i).ks;
    case FitParam::Alpha:
      return x.reactions.at(i).alpha;
    case FitParam::EFormal:
      return x.reactions.at(i).eFormal;
    case FitParam::ForwardRate:
      return x.homogeneous.at(i).kf;
    case FitParam::BackwardRate:
      return x.homogeneous.at(i).kb;
  }
  throw RuntimeError(err::kSubscript);
}

}  // namespace

double& FitSlotValue(Experiment& x, int slot) { return SlotOf(x, slot); }
double FitSlotValue(const Experiment& x, int slot) { return SlotOf(x, slot); }

Experiment WithFitTrial(const Experiment& base, const Table<Num, 0, 20>& slots, int n, const FitVector& q) {
  Experiment x = base;
  std::array<bool, 4> given{};
  for (int k = 1; k <= n; ++k) {
    const int slot = AsInt(slots(k));
    FitSlotValue(x, slot) = q(k);
    const FitSlotEntry entry = FitSlotEntryOf(slot);
    // CInit indices run from 1 to 4, so index - 1 stays within the four flags.
    if (entry.param == FitParam::CInit) given.at(static_cast<size_t>(entry.index - 1)) = true;
  }
  // What follows from the varied values: the equilibrium constants and the
  // pre-equilibrated initial concentrations of the species not varied.
  DeriveInitialState(x, given);
  return x;
}

void WriteFitTrial(ParameterSet& ps, const FitVector& q) {
  const int n = AsInt(ps.FitCount);
  // Written in order of k: if two entries name the same slot, the later q(k) stands.
  for (int k = 1; k <= n; ++k) FitSlotMember(ps, AsInt(ps.FitSlots(k))) = q(k);
}

}  // namespace zorvan
