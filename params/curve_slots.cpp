// The curve store's slot rules.
#include "params/curve_slots.h"

namespace zorvan {

namespace {

void SetSlotCounters(ParameterSet& ps, double slot) {
  ps.CurveCount = slot;
  ps.CurrentCurve = slot;
  ps.TargetCurve = slot;
}

}  // namespace

void AdvanceCurveSlot(ParameterSet& ps, bool overlap) {
  if (ps.FitActive != 0.0) {
    SetSlotCounters(ps, 2);  // a fit shows the data in slot 1 and the model in slot 2
  } else if (overlap && ps.CurveCount < kMaxCurves) {
    SetSlotCounters(ps, ps.CurveCount + 1.0);
  } else {
    SetSlotCounters(ps, 1);
  }
}

void KeepCurrentCurveOnly(ParameterSet& ps, CurveStore& cs, bool overlap) {
  if (overlap) return;
  const int current = AsInt(ps.CurrentCurve);
  const int n = AsInt(ps.NData);
  for (int i = 1; i <= n; ++i) cs.IData(i, 1) = cs.IData(i, current);
  if (const CurveTag* tag = cs.TagOf(current)) cs.SetTag(1, *tag);
  SetSlotCounters(ps, 1);
}

}  // namespace zorvan
