// The curve store's slot rules.
#include "params/curve_slots.h"

namespace zorvan {

namespace {

void SetSlotCounters(CurveStore& cs, double slot) {
  cs.CurveCount = slot;
  cs.CurrentCurve = slot;
  cs.TargetCurve = slot;
}

}  // namespace

void AdvanceCurveSlot(CurveStore& cs, bool fitActive, bool overlap) {
  if (fitActive) {
    SetSlotCounters(cs, 2);  // a fit shows the data in slot 1 and the model in slot 2
  } else if (overlap && cs.CurveCount < kMaxCurves) {
    SetSlotCounters(cs, cs.CurveCount + 1.0);
  } else {
    SetSlotCounters(cs, 1);
  }
}

void KeepCurrentCurveOnly(ParameterSet& ps, CurveStore& cs, bool overlap) {
  if (overlap) return;
  const int current = AsInt(cs.CurrentCurve);
  const int n = AsInt(ps.NData);
  for (int i = 1; i <= n; ++i) cs.IData(i, 1) = cs.IData(i, current);
  if (const CurveTag* tag = cs.TagOf(current)) cs.SetTag(1, *tag);
  SetSlotCounters(cs, 1);
}

}  // namespace zorvan
