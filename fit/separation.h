// Peak separation: each electrode reaction's current of the last simulation
// as a curve of its own, after a fit command.
#pragma once

namespace zorvan {

struct State;

// FitSeparate: CurveCount = 2, then the current column of electrode reaction
// r = 1 .. NHet of CurveWork into curve slot 2 + r, then DrawPlot.
void FitSeparate(State& st);

// mnuManualSeparate: the Manual Fit command, then FitSeparate.
void ManualSeparateCommand(State& st);
// mnuAutoSeparate: the Auto Fit command, then FitSeparate.
void AutoSeparateCommand(State& st);

}  // namespace zorvan
