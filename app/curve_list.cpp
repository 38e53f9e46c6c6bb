// The curve list on the state, kept in step with the classic slots, and
// Undo/Redo of the curves.
#include "app/curve_list.h"

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/forms_model.h"
#include "app/plot.h"
#include "app/state.h"
#include "params/number_text.h"
#include "params/parameter_file.h"
#include "sim/experiment.h"
#include "sim/simulation.h"

namespace zorvan {

// What an Undo step holds. Of the parameter set only the point count and the drawn range are kept,
// so going back leaves every other parameter as it stands at that moment.
struct CurveSnapshot {
  CurveStore cs;
  WorkTables work;
  CurveList list;
  State::LastFit lastFit;
  Num nData, firstIndex, lastIndex, curveCount, currentCurve, targetCurve;
};

namespace {

// A form without the box counts as not overlapping, so the list is then pruned to the new curve.
bool Overlapping(State& st) {
  const Control* overlap = st.forms.Find("formOption", "overlap");
  return overlap && overlap->value != 0;
}

// The count is held to 0..kMaxPoints, so loops over k = 1..n stay inside the store whatever NData
// holds.
int StoredPoints(const State& st) { return std::clamp(AsInt(st.ps.NData), 0, kMaxPoints); }

int LiveSlots(const State& st) { return std::clamp(AsInt(st.cs.CurveCount), 0, kMaxCurves); }

std::string ShownQuantity(State& st) {
  const Control* combo = st.forms.Find("formOption", "ComboY");
  return combo ? combo->SelectedItem() : "";
}

// The slot's points on the stored potentials, as a record (no id yet).
CurveRecord SlotRecord(State& st, int slot) {
  CurveRecord r;
  const int n = StoredPoints(st);
  r.e.reserve(static_cast<size_t>(n));
  r.i.reserve(static_cast<size_t>(n));
  // The store counts points from 1 and the record from 0: EData(1) becomes e[0].
  for (int k = 1; k <= n; ++k) {
    r.e.push_back(st.cs.EData(k));
    r.i.push_back(st.cs.IData(k, slot));
  }
  if (const CurveTag* tag = st.cs.TagOf(slot)) {
    r.name = tag->name;
    r.measured = tag->measured;
    r.scale = tag->scale;
    r.transform = tag->transform;
  }
  // A slot without a tag, or with an empty name in it, is listed by its number, such as "curve 3".
  if (r.name.empty()) r.name = "curve " + std::to_string(slot);
  r.eScale = st.cs.EScale;
  r.quantity = r.measured ? "current I" : ShownQuantity(st);
  r.slot = slot;
  return r;
}

// The settings of the experiment the last simulation ran, as the parameter
// file writes them.
std::string ExperimentText(const State& st) {
  // The text only describes where a curve came from, so a run-time error leaves it empty instead
  // of ending the command that asked for it.
  try {
    return ParameterFileText(st.ps);
  } catch (const RuntimeError&) {
    return "";
  }
}

// The times of the stored program's points, where the program the settings
// build has as many points as the store; none otherwise.
std::vector<double> ProgramTimes(State& st) {
  std::vector<double> t;
  try {
    const PotentialProgram program = ProgramOf(ExperimentOf(st.ps));
    // Times are matched to points by index alone, so a program of another length gives no times
    // rather than wrong ones.
    if (program.points.size() != static_cast<size_t>(StoredPoints(st))) return t;
    t.reserve(program.points.size());
    for (const ProgramPoint& p : program.points) t.push_back(p.time);
  } catch (const RuntimeError&) {
    t.clear();
  }
  return t;
}

// Records no longer held by a live slot on the stored potentials keep their
// points as their own.
void UnbindStale(State& st) {
  // Slot 0 means a record bound to no slot. The points are already in the record, so clearing the
  // number is enough to detach it. With CurveCount 2, a record bound to slot 3 is detached here.
  const int live = LiveSlots(st);
  for (CurveRecord& r : st.curves.curves)
    if (r.slot < 1 || r.slot > live || !CurveOnCurrentAxis(st, r.slot)) r.slot = 0;
}

// Unless curves overlap, only the live slots' records and the fit's data
// stay in the list.
void DropUnlessOverlapping(State& st, const std::vector<int>& keep) {
  CurveList& list = st.curves;
  if (!Overlapping(st)) {
    // The index moves on only when nothing was removed, because a removal brings the next record
    // to the same index.
    for (size_t k = 0; k < list.curves.size();) {
      const CurveRecord& r = list.curves[k];
      // A record leaves only if it is bound to no slot, is not the fit target and its id is not in
      // `keep`.
      if (r.slot == 0 && r.id != list.target && std::find(keep.begin(), keep.end(), r.id) == keep.end())
        list.Remove(r.id);
      else
        ++k;
    }
  }
  // The limit holds in both modes; with overlapping curves it is the only thing here that shortens
  // the list.
  LimitCurveList(list, kMaxCurveRecords);
}

// With the display menu disabled, or with neither a live slot nor a record, the canvas is erased
// so that a removed curve does not stay on the screen.
void Redraw(State& st) {
  const Control* display = st.forms.Find("MDIForm1", "mnuDisplay");
  if (display && display->enabled && LiveSlots(st) + static_cast<int>(st.curves.curves.size()) > 0)
    DrawPlot(st);
  else
    st.platform.PlotCanvas().Erase();
}

// Copies the state as it is, without a sync. BeginCurveStep syncs first; Undo and Redo take the
// list as it stands.
std::shared_ptr<const CurveSnapshot> Take(const State& st) {
  auto s = std::make_shared<CurveSnapshot>();
  s->cs = st.cs;
  s->work = st.work;
  s->list = st.curves;
  s->lastFit = st.lastFit;
  s->nData = st.ps.NData;
  s->firstIndex = st.ps.FirstIndex;
  s->lastIndex = st.ps.LastIndex;
  s->curveCount = st.cs.CurveCount;
  s->currentCurve = st.cs.CurrentCurve;
  s->targetCurve = st.cs.TargetCurve;
  return s;
}

// The set flag counts as well as the value, so an unset number differs from a set one with the
// same value.
bool SameNum(const Num& a, const Num& b) { return a.set == b.set && a.v == b.v; }

// The work tables and the last fit are restored but not compared: a command that changes only
// those leaves no Undo step.
bool Unchanged(const CurveSnapshot& s, const State& st) {
  return SameCurves(s.cs, st.cs) && s.list == st.curves && SameNum(s.nData, st.ps.NData) &&
         SameNum(s.firstIndex, st.ps.FirstIndex) && SameNum(s.lastIndex, st.ps.LastIndex) &&
         SameNum(s.curveCount, st.cs.CurveCount) && SameNum(s.currentCurve, st.cs.CurrentCurve) &&
         SameNum(s.targetCurve, st.cs.TargetCurve);
}

// Must put back every member that Take copies; one left out would stay from the newer state beside
// older curves. The history and the menus are left to the caller.
void Restore(State& st, const CurveSnapshot& s) {
  st.cs = s.cs;
  st.work = s.work;
  st.curves = s.list;
  st.lastFit = s.lastFit;
  st.ps.NData = s.nData;
  st.ps.FirstIndex = s.firstIndex;
  st.ps.LastIndex = s.lastIndex;
  st.cs.CurveCount = s.curveCount;
  st.cs.CurrentCurve = s.currentCurve;
  st.cs.TargetCurve = s.targetCurve;
}

// Positions count from 1. A null result means the message has been shown, so the caller only has
// to stop.
CurveRecord* AtPosition(State& st, int position, const char* command) {
  CurveRecord* r = st.curves.At(position);
  if (!r)
    st.platform.Message(std::string(command) + ": there is no curve " + std::to_string(position) +
                        " in the list (it holds " + std::to_string(st.curves.curves.size()) + ").");
  return r;
}

}  // namespace

// Detaching comes first, so that BoundTo below finds only records whose slot is live and on the
// stored potentials. The update touches points and labels but not the id, origin or visibility, so
// a hidden curve stays hidden.
void SyncCurveList(State& st) {
  UnbindStale(st);
  CurveList& list = st.curves;
  const int n = StoredPoints(st);
  // With no stored points the bound records keep the points they have instead of being emptied.
  if (n < 1) return;
  for (int s = 1; s <= LiveSlots(st); ++s) {
    if (!CurveOnCurrentAxis(st, s)) continue;
    CurveRecord fresh = SlotRecord(st, s);
    CurveRecord* r = list.BoundTo(s);
    if (!r) {
      // Bit s is set when the user removes the record of slot s (slot 2 is mask 4). Without this
      // test the next sync would list the curve again, since its points are still in the slot.
      if (list.dismissed & (1u << s)) continue;
      list.Add(std::move(fresh));
      continue;
    }
    // Measured points keep their own potentials: the stored ones are the
    // program built from them, equal only to rounding.
    if (!(r->measured && fresh.measured && r->e.size() == fresh.e.size())) {
      // The comparison has to come before the move below, which empties fresh.e.
      if (r->e != fresh.e) r->t.clear();  // the times belonged to the other potentials
      r->e = std::move(fresh.e);
    }
    // The currents are refreshed even where the record keeps its own potentials; the sizes still
    // agree, as that case requires equal counts.
    r->i = std::move(fresh.i);
    r->name = fresh.name;
    r->measured = fresh.measured;
    r->scale = fresh.scale;
    r->eScale = fresh.eScale;
    r->transform = fresh.transform;
    r->quantity = fresh.quantity;
  }
  LimitCurveList(list, kMaxCurveRecords);
}

void NoteNewCurve(State& st, int slot, CurveOrigin origin) {
  if (slot < 1 || slot > kMaxCurves || StoredPoints(st) < 1) return;
  CurveList& list = st.curves;
  // The old record is detached before any sync; still bound, it would be overwritten with the new
  // curve's points and its own would be lost.
  if (CurveRecord* old = list.BoundTo(slot)) old->slot = 0;
  // Residuals in a slot take the place of those the fit listed.
  if (origin.kind == CurveOriginKind::Residuals)
    for (size_t k = 0; k < list.curves.size();) {
      const CurveRecord& r = list.curves[k];
      if (r.slot == 0 && r.origin.kind == CurveOriginKind::Residuals)
        list.Remove(r.id);
      else
        ++k;
    }
  CurveRecord r = SlotRecord(st, slot);
  // Only a simulated curve has the program's times; imported or computed points get none.
  if (origin.kind == CurveOriginKind::Simulation) r.t = ProgramTimes(st);
  r.origin = std::move(origin);
  const int id = list.Add(std::move(r));
  // A new curve cancels an earlier removal, so the slot is listed again.
  list.dismissed &= ~(1u << slot);
  // While a fit is active the target stays, so curves written into slot 1 during the fit do not
  // displace its data.
  if (slot == 1 && st.ps.FitActive == 0.0) list.target = id;
  if (slot == AsInt(st.cs.CurrentCurve)) list.current = id;
  SyncCurveList(st);
  // The id is passed on because the sync may have just detached the new record, if its slot is not
  // live; it would otherwise be dropped at once.
  DropUnlessOverlapping(st, {id});
}

void NoteSimulation(State& st) {
  // Simulations run while a fit is active leave no records; NoteFit lists the result afterwards.
  if (st.ps.FitActive != 0.0) return;
  CurveOrigin origin{CurveOriginKind::Simulation, "", ExperimentText(st), {}};
  if (ShownQuantity(st) == "surface concentration C") {
    // Each species' curve replaces what its slot held.
    const int species = std::min(AsInt(st.ps.MechSpecies), kMaxCurves);
    std::vector<int> ids;
    // Species k is read from slot k, so three species fill slots 1 to 3. All are added before the
    // sync and the pruning, and all their ids are kept.
    for (int k = 1; k <= species; ++k) {
      if (CurveRecord* old = st.curves.BoundTo(k)) old->slot = 0;
      CurveRecord r = SlotRecord(st, k);
      r.t = ProgramTimes(st);
      r.origin = origin;
      ids.push_back(st.curves.Add(std::move(r)));
      st.curves.dismissed &= ~(1u << k);
    }
    // The first species' curve becomes both fit target and current curve. With no species both
    // stay as they were.
    if (!ids.empty()) {
      st.curves.target = ids.front();
      st.curves.current = ids.front();
    }
    SyncCurveList(st);
    DropUnlessOverlapping(st, ids);
    return;
  }
  NoteNewCurve(st, AsInt(st.cs.CurrentCurve), std::move(origin));
}

void NoteImport(State& st, int slot, const std::string& path,
                std::vector<std::pair<std::string, std::string>> facts) {
  NoteNewCurve(st, slot, CurveOrigin{CurveOriginKind::File, path, "", std::move(facts)});
}

// Call this after the slot's points have changed but before another sync: the bound record still
// holds the points from before, and a sync would overwrite them.
void NoteTransform(State& st, int slot, const std::string& what) {
  if (slot < 1 || slot > kMaxCurves || StoredPoints(st) < 1) return;
  CurveList& list = st.curves;
  CurveRecord r = SlotRecord(st, slot);
  r.origin.kind = CurveOriginKind::Transform;
  // For a transform this field carries the description of the step, not experiment settings.
  r.origin.experiment = what;
  if (CurveRecord* old = list.BoundTo(slot)) {
    // Detached and hidden, the old record keeps the earlier points and can be shown again from the
    // list.
    old->slot = 0;
    old->visible = false;
    r.origin.source = old->name;
    r.name = old->name;
    r.visible = true;
    // Measured points keep their own potentials under a Y transform.
    if (old->measured && r.measured && old->e.size() == r.e.size() && old->eScale == r.eScale) r.e = old->e;
    // Read before Add, because growing the list may move the records and leave `old` pointing at
    // nothing valid.
    const bool wasTarget = old->id == list.target;
    const int id = list.Add(std::move(r));
    if (wasTarget || slot == 1) list.target = id;
    list.current = id;
  } else {
    // Without a bound record there is no earlier curve to keep, so the slot's own name stands as
    // the source.
    r.origin.source = r.name;
    const int id = list.Add(std::move(r));
    if (slot == 1) list.target = id;
    list.current = id;
  }
  SyncCurveList(st);
}

void NoteScaleX(State& st, const std::string& what, double factor) {
  // Curves on their own potentials are scaled as the stored ones were.
  CurveList& list = st.curves;
  // The count is taken before the loop, because each result is appended to the same list and would
  // otherwise be scaled again.
  const size_t before = list.curves.size();
  for (size_t k = 0; k < before; ++k) {
    CurveRecord& old = list.curves[k];
    // Bound records are left to the slot loop below, and hidden ones keep their points unscaled.
    if (old.slot != 0 || !old.visible) continue;
    CurveRecord r = old;
    old.visible = false;
    // Points and scale change together: with factor 1000, a potential of 0.5 becomes 500 and an
    // eScale of 1 becomes 1000.
    for (double& e : r.e) e *= factor;
    r.eScale *= factor;
    r.origin = CurveOrigin{CurveOriginKind::Transform, old.name, what, {}};
    // Everything needed from `old` is read before Add, which may move the records.
    const bool wasTarget = old.id == list.target;
    const int id = list.Add(std::move(r));
    if (wasTarget) list.target = id;
  }
  for (int s = 1; s <= LiveSlots(st); ++s)
    if (CurveOnCurrentAxis(st, s)) NoteTransform(st, s, what);
}

void NoteFit(State& st) {
  CurveList& list = st.curves;
  if (st.lastFit.points < 1) return;
  SyncCurveList(st);
  // If the target's record has gone, the one bound to slot 1 takes its place; id 0 stands for no
  // target.
  if (!list.Find(list.target)) {
    const CurveRecord* data = list.BoundTo(1);
    list.target = data ? data->id : 0;
  }
  // The fitted curve is taken from slot 2, beside the data in slot 1; with fewer live slots only
  // the residuals are added.
  if (LiveSlots(st) >= 2) {
    const int slot = 2;
    if (CurveRecord* old = list.BoundTo(slot)) old->slot = 0;
    CurveRecord r = SlotRecord(st, slot);
    r.name = "fit";
    r.measured = false;
    r.t = ProgramTimes(st);
    r.origin = CurveOrigin{CurveOriginKind::Fit, "", ExperimentText(st), {}};
    list.current = list.Add(std::move(r));
    list.dismissed &= ~(1u << slot);
  }
  // The residuals at the data's own potentials where the data has as many
  // points as the fit compared.
  const State::LastFit& fit = st.lastFit;
  CurveRecord res;
  res.name = "residuals";
  res.quantity = ShownQuantity(st);
  res.eScale = st.cs.EScale;
  res.origin = CurveOrigin{CurveOriginKind::Residuals, "", "", {}};
  // Looked up only after the fit's record was added, since that Add may move the records. The
  // pointer is not used past the next Add.
  const CurveRecord* data = list.Find(list.target);
  const bool own = data && data->e.size() == static_cast<size_t>(fit.points);
  for (int k = 1; k <= fit.points; ++k) {
    // The record counts from 0 and the fit from 1. If the counts differ, the points cannot be
    // paired and the fit's own potentials are used.
    res.e.push_back(own ? data->e[static_cast<size_t>(k - 1)] : fit.e(k));
    res.i.push_back(fit.residual(k));
  }
  const int resId = list.Add(std::move(res));
  SyncCurveList(st);
  // A previous fit's curves leave with the other records unless curves
  // overlap; the data stays as the target.
  DropUnlessOverlapping(st, {list.current, resId});
}

void NoteComponents(State& st) {
  // Components start at slot 3, after the data and the fit: with CurveCount 5 they are slots 3, 4
  // and 5.
  for (int slot = 3; slot <= LiveSlots(st); ++slot) {
    CurveList& list = st.curves;
    if (CurveRecord* old = list.BoundTo(slot)) old->slot = 0;
    CurveRecord r = SlotRecord(st, slot);
    r.origin = CurveOrigin{CurveOriginKind::Component, "", "", {}};
    list.Add(std::move(r));
    list.dismissed &= ~(1u << slot);
  }
  SyncCurveList(st);
}

void RebuildCurveList(State& st) {
  // Ids, origins, removal marks and curves bound to no slot are all lost here; only what the live
  // slots hold comes back.
  st.curves = CurveList{};
  SyncCurveList(st);
  if (const CurveRecord* data = st.curves.BoundTo(1)) st.curves.target = data->id;
  if (const CurveRecord* current = st.curves.BoundTo(AsInt(st.cs.CurrentCurve)))
    st.curves.current = current->id;
}

// The result points into the list's own records, so it must be used before the list is next
// changed.
std::vector<PlotCurve> CurvesToDraw(State& st) {
  SyncCurveList(st);
  std::vector<PlotCurve> out;
  const int first = std::max(AsInt(st.ps.FirstIndex), 1);
  const int last = AsInt(st.ps.LastIndex);
  int position = 0;
  for (const CurveRecord& r : st.curves.curves) {
    // Hidden and empty records are counted too, so hiding a curve does not change the colour and
    // marker of those after it.
    ++position;
    if (!r.visible || r.e.empty() || r.e.size() != r.i.size()) continue;
    size_t from = 0, to = r.e.size();
    // The range counts from 1 and includes its end: FirstIndex 11 and LastIndex 50 give [10, 50),
    // 40 points. A LastIndex below 1 means up to the last point. Unbound records are drawn whole.
    if (r.slot != 0) {
      // A slot's curve shows the stored range of points, as it always did.
      from = std::min(static_cast<size_t>(first - 1), to);
      if (last >= 1) to = std::min(to, static_cast<size_t>(last));
    }
    // A first index past the last, or past the record's end, draws nothing.
    if (from >= to) continue;
    out.push_back(PlotCurve{&r, position, from, to});
  }
  return out;
}

bool ShowCurve(State& st, int position, bool on) {
  CurveRecord* r = AtPosition(st, position, on ? "Show" : "Hide");
  if (!r) return false;
  r->visible = on;
  return true;
}

bool RenameCurve(State& st, int position, const std::string& name) {
  CurveRecord* r = AtPosition(st, position, "Rename");
  if (!r) return false;
  // A name of only spaces and tabs counts as empty; the old name then stays.
  if (name.find_first_not_of(" \t") == std::string::npos) {
    st.platform.Message("Rename: the new name of curve " + std::to_string(position) + " is empty.");
    return false;
  }
  r->name = name;
  // The slot's legend says the same, so the list keeps the name.
  if (CurveTag* tag = st.cs.TagOf(r->slot)) tag->name = name;
  return true;
}

bool RemoveCurve(State& st, int position) {
  CurveRecord* r = AtPosition(st, position, "Remove");
  if (!r) return false;
  // Only the list entry goes, the slot keeps its points, so the mark is what stops the next sync
  // from adding it back. It is set first because `r` is gone after Remove.
  if (r->slot != 0) st.curves.dismissed |= 1u << r->slot;
  st.curves.Remove(r->id);
  return true;
}

bool SetFitTarget(State& st, int position) {
  CurveRecord* r = AtPosition(st, position, "Fit Target");
  if (!r) return false;
  // The checks come before any write, so a refused curve leaves the slots and the present target
  // untouched.
  const size_t n = r->e.size();
  if (n < 1 || n > static_cast<size_t>(kMaxPoints) || r->i.size() != n) {
    st.platform.Message("Fit Target: curve " + std::to_string(position) + " has " + std::to_string(n) +
                        " points; a fit's data has 1 to " + std::to_string(kMaxPoints) + ".");
    return false;
  }
  // Every record is detached before slot 1 is overwritten, or the next sync would copy the new
  // data into the record that held the slot. No record is added from here on, so `r` stays valid.
  for (CurveRecord& other : st.curves.curves) other.slot = 0;
  CurveStore& cs = st.cs;
  for (size_t k = 0; k < n; ++k) {
    cs.EData(static_cast<int>(k) + 1) = r->e[k];
    cs.IData(static_cast<int>(k) + 1, 1) = r->i[k];
  }
  cs.EScale = r->eScale;
  ParameterSet& ps = st.ps;
  // The stored range is reset to all n points; a narrower one left from other data would cut this
  // curve short in the plot.
  ps.NData = static_cast<double>(n);
  ps.FirstIndex = 1;
  ps.LastIndex = ps.NData;
  st.cs.CurveCount = 1;
  st.cs.CurrentCurve = 1;
  st.cs.TargetCurve = 1;
  cs.SetTag(1, CurveTag{r->name, r->measured, r->scale, r->transform});
  // Done after the potentials are written: slot 1 has to count as on them, or the next sync would
  // detach the record again.
  StampCurveAxis(st, 1);
  st.work.storeFromWork = false;
  r->slot = 1;
  r->visible = true;
  st.curves.target = r->id;
  st.curves.current = r->id;
  // Removal marks belonged to the slots' former curves, so later commands start with none.
  st.curves.dismissed = 0;
  // The program of the next fit starts where the data does, as after an import.
  const double step = n >= 2 ? std::fabs(r->e[1] - r->e[0]) : 0.0;
  // Potentials 0.5 and 0.25 give Estart 0.5 and Estep 0.25, the direction being dropped; a single
  // point gives step 0. A step that is not finite leaves both fields as they were.
  if (std::isfinite(step)) {
    SetText(st.forms, st.forms.At("FormExpr", "Estart"), PlainNumber(r->e[0]));
    SetText(st.forms, st.forms.At("FormExpr", "Estep"), PlainNumber(step));
  }
  return true;
}

// Does not sync, so the caller must do that first for the line to match the slots. A position
// outside the list gives an empty line.
std::string CurveListLine(const State& st, int position) {
  if (position < 1 || position > static_cast<int>(st.curves.curves.size())) return "";
  const CurveRecord& r = st.curves.curves[static_cast<size_t>(position - 1)];
  std::string line = std::to_string(position) + "  " + r.name;
  if (!r.transform.empty()) line += ", " + r.transform;
  line += "  (";
  // Measured data is called that whatever command made the record; other curves are named by their
  // origin.
  line += r.measured ? "measured" : CurveOriginName(r.origin.kind);
  line += ", " + std::to_string(r.e.size()) + " points";
  if (!r.e.empty()) line += ", E " + PlainNumber(r.e.front()) + " to " + PlainNumber(r.e.back()) + " V";
  line += ")";
  if (!r.visible) line += " hidden";
  if (r.id == st.curves.target) line += " fit target";
  return line;
}

void ListCurves(State& st) {
  // Synced before printing, so the numbers shown are the positions the other buttons act on.
  SyncCurveList(st);
  ShowForm(st, "FormResult");
  if (st.curves.curves.empty()) {
    st.platform.ResultLine("Curves: none");
    return;
  }
  st.platform.ResultLine("Curves: " + std::to_string(st.curves.curves.size()));
  for (int k = 1; k <= static_cast<int>(st.curves.curves.size()); ++k)
    st.platform.ResultLine(CurveListLine(st, k));
}

bool HandleCurveListEvent(State& st, Control& c, ControlEvent e) {
  if (e != ControlEvent::Click || c.kind != ControlKind::Button) return false;
  if (c.name == "cmdCurveList") {
    ListCurves(st);
    return true;
  }
  // The sync may add or drop records, so it comes before the typed number is used as a position.
  SyncCurveList(st);
  const std::string& text = st.forms.At("FormCurves", "txtCurveNumber").text;
  double number = 0;
  // This checks the form of the number and keeps the cast to int below in range. A number past the
  // list's end but within the maximum, such as 7 with 3 curves, goes on to AtPosition, which
  // reports it.
  if (!ReadNumberStrict(text, number) || number != std::floor(number) || number < 1 ||
      number > static_cast<double>(kMaxCurveRecords)) {
    st.platform.Message("Curves: Curve number must be a whole number from 1 to " +
                        std::to_string(st.curves.curves.size()) + ", not \"" + text + "\".");
    return true;
  }
  const int position = static_cast<int>(number);
  bool changed = false;
  if (c.name == "cmdCurveShow")
    changed = ShowCurve(st, position, true);
  else if (c.name == "cmdCurveHide")
    changed = ShowCurve(st, position, false);
  else if (c.name == "cmdCurveRename")
    changed = RenameCurve(st, position, st.forms.At("FormCurves", "txtCurveName").text);
  else if (c.name == "cmdCurveRemove")
    changed = RemoveCurve(st, position);
  else if (c.name == "cmdCurveTarget")
    changed = SetFitTarget(st, position);
  else
    return false;
  // A refused operation has changed nothing, so the plot is left alone.
  if (changed) Redraw(st);
  return true;
}

std::shared_ptr<const CurveSnapshot> BeginCurveStep(State& st) {
  // Brings in earlier changes first, so that they are not taken for changes of the command about
  // to run.
  SyncCurveList(st);
  return Take(st);
}

void EndCurveStep(State& st, std::shared_ptr<const CurveSnapshot> before) {
  if (!before) return;
  SyncCurveList(st);
  // A command that changed no curve adds no step and leaves Redo available.
  if (!Unchanged(*before, st)) {
    CurveHistory& h = st.curveHistory;
    h.undo.push_back(std::move(before));
    // The oldest step goes when the limit is passed: the 31st push drops the first.
    if (h.undo.size() > kMaxUndoSteps) h.undo.erase(h.undo.begin());
    // The redo steps followed from a state that has now been changed, so they no longer apply.
    h.redo.clear();
  }
  UpdateUndoMenus(st);
}

bool UndoCurves(State& st) {
  CurveHistory& h = st.curveHistory;
  if (h.undo.empty()) return false;
  // The present state is saved for Redo before Restore overwrites it.
  h.redo.push_back(Take(st));
  // The pointer is copied before the pop, which would otherwise free the snapshot about to be
  // restored.
  const std::shared_ptr<const CurveSnapshot> s = h.undo.back();
  h.undo.pop_back();
  Restore(st, *s);
  UpdateUndoMenus(st);
  Redraw(st);
  return true;
}

bool RedoCurves(State& st) {
  CurveHistory& h = st.curveHistory;
  if (h.redo.empty()) return false;
  // No limit is needed here: each redo step was moved over from the undo steps, so this only gives
  // back the place it left.
  h.undo.push_back(Take(st));
  const std::shared_ptr<const CurveSnapshot> s = h.redo.back();
  h.redo.pop_back();
  Restore(st, *s);
  UpdateUndoMenus(st);
  Redraw(st);
  return true;
}

void UpdateUndoMenus(State& st) {
  // Call this after each change of the history, or the menu items no longer match it. A missing
  // menu item is skipped.
  if (Control* undo = st.forms.Find("MDIForm1", "mnuUndo")) undo->enabled = !st.curveHistory.undo.empty();
  if (Control* redo = st.forms.Find("MDIForm1", "mnuRedo")) redo->enabled = !st.curveHistory.redo.empty();
}

}  // namespace zorvan
