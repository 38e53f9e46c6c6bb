// The curve commands: the slot rules on the state (the overlap box of the
// plot options), Next Curve, and the CSV import and export.
#pragma once

namespace zorvan {

struct State;

void AdvanceCurveSlot(State& st);
void KeepCurrentCurveOnly(State& st);
void SelectNextCurve(State& st);
// The Import Data worker: true on success.
bool ImportCurve(State& st);
void ExportCurve(State& st);

}  // namespace zorvan
