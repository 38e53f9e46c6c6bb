// The curve list on the state: records of their own kept in step with the
// classic slots, the commands' notes of the curves they made, the plot's
// choice of curves, the list's own operations and Undo/Redo.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "params/curve_records.h"

namespace zorvan {

struct State;

// The most records the list keeps (the plot shows every one that is on).
inline constexpr size_t kMaxCurveRecords = 60;
// The most steps Undo can go back.
inline constexpr size_t kMaxUndoSteps = 30;

// What Undo puts back: the slots, the list, and what goes with them.
struct CurveSnapshot;
struct CurveHistory {
  std::vector<std::shared_ptr<const CurveSnapshot>> undo, redo;
};

// Brings the list in line with the slots. A live slot (1..CurveCount) on
// the stored potentials updates its record in place (a new display
// quantity, a change no command described) or gets a new one; a record
// whose slot was written on other potentials, or is no longer live, keeps
// its points as its own.
void SyncCurveList(State& st);

// A command wrote a new curve into `slot`: a new record of its own takes the
// slot's place in the list. Unless curves overlap, the other records leave
// the list, as the classic plot shows the new curve only; a curve written
// into slot 1 is the data the next fit uses.
void NoteNewCurve(State& st, int slot, CurveOrigin origin);
// The simulation just run: its curve, or each species' curve.
void NoteSimulation(State& st);
// An import into `slot` from `path`, with what the header said.
void NoteImport(State& st, int slot, const std::string& path,
                std::vector<std::pair<std::string, std::string>> facts);
// A transform or Y scaling (`what`) changed the slot's points: the record
// it was made from stays in the list, hidden, and a new record holds the
// result.
void NoteTransform(State& st, int slot, const std::string& what);
// An X scaling changed the shared potentials: as NoteTransform for every
// live slot.
void NoteScaleX(State& st, const std::string& what, double factor);
// After a fit: the data (on its own potentials), the fit and the residuals.
void NoteFit(State& st);
// After a separation: its components.
void NoteComponents(State& st);
// The list built afresh from the slots (a session without records).
void RebuildCurveList(State& st);

// The curves the plot draws, in the list's order: the records that are on.
struct PlotCurve {
  const CurveRecord* record;
  int position;     // in the list, from 1: the colour and marker
  size_t from, to;  // points [from, to) of the record
};
std::vector<PlotCurve> CurvesToDraw(State& st);

// The list's operations, by position from 1; false (the message shown)
// for a position outside the list or an empty name.
bool ShowCurve(State& st, int position, bool on);
bool RenameCurve(State& st, int position, const std::string& name);
bool RemoveCurve(State& st, int position);
// Loads the record into slot 1 as the next fit's data, as an import would.
bool SetFitTarget(State& st, int position);
// The curve list window's line for one record: "2  scan.csv  (measured, 120 points)".
std::string CurveListLine(const State& st, int position);

// The Curves window: List prints the list into the results window; the
// other buttons act on the curve whose number is typed (Rename: to the new
// name typed) and redraw the plot.
void ListCurves(State& st);
struct Control;
enum class ControlEvent;
bool HandleCurveListEvent(State& st, Control& c, ControlEvent e);

// Undo: every command that changes curves is one step. BeginCurveStep
// takes the state before it; EndCurveStep keeps that as an Undo step when
// the command changed the curves. Undo and Redo put the curves back and
// redraw; false when there is nothing to go back to.
std::shared_ptr<const CurveSnapshot> BeginCurveStep(State& st);
void EndCurveStep(State& st, std::shared_ptr<const CurveSnapshot> before);
bool UndoCurves(State& st);
bool RedoCurves(State& st);
// Enables Edit › Undo and Redo while there is a step to take.
void UpdateUndoMenus(State& st);

}  // namespace zorvan
