// The Run menu's fit and separation commands, the Auto Fit driver with its
// report, and the simulation as the fitter's model.
#pragma once

#include "fit/marquardt.h"

namespace zorvan {

struct State;

// FitModel(q, m, yc): simulates the trial (st.experiment, as the fit
// command's ReadParameters built it, with q in the fitted slots) over the
// whole potential program and copies yc(i) = IData(i, 2), i = 1 .. NData.
// While FitActive is set every simulation writes curve slot 2 without noise.
// The dialogs are not read; the parameter set holds the values of the last
// evaluated trial.
void FitModel(State& st, const FitVector& q, FitCurve& yc);

// FitModel and the store's NData as the fitter's model.
ModelCurve SimulationModel(State& st);

// The driver leaves its loop once more than this many iterations have run.
inline constexpr int kMaxFitIterations = 50;

// FitParameters(y): the Auto Fit driver on the measured curve y(1 .. NData).
// Selects the ticked and visible CheckFitted boxes, starts from the
// parameter set's values clamped into the TextCmin / TextCmax bounds, runs
// MarquardtIteration until the flag says stop (at most 51 iterations),
// prints the iteration lines and the report into the results window, and
// writes the fitted values into the CheckFitted captions. Warnings about
// ticked parameters left out and start values outside their bounds come
// before the iteration lines; the stop reason, the named table with
// standard errors and the correlations after the classic report. A run-time error
// ends it with the "Fit Error: " message; the lines printed so far stay.
void FitParameters(State& st, const FitCurve& y);
// The same with another model in place of the simulation.
void FitParameters(State& st, const FitCurve& y, const ModelCurve& model);

// mnuManualFit: one simulation with the dialog's values into curve slot 2.
void ManualFitCommand(State& st);
// mnuAutoFit: the measured curve in slot 1, FitParameters, the fitted curve
// in slot 2. Without a measured curve it says "Error: No data!" and nothing
// else. It reads st.fitOptions for a cancel flag and a progress callback.
void AutoFitCommand(State& st);
// mnuUseFitted (and the experimental dialog's "Use fitted values" button):
// the fitted values of the last Auto Fit into the dialog's fields (C, ks,
// alph, Eze, kf, kb), as if typed, so that the next fit starts from them.
// Refused with a message when there was no fit.
void UseFittedValuesCommand(State& st);
// mnuResiduals: the residual curve (measured - fitted) of the last Manual or
// Auto Fit into the next free curve slot, which becomes the current curve,
// then DrawPlot. Refused with a message when there was no fit, when the
// store no longer has the fit's potentials, or when every slot is in use.
void ResidualsCommand(State& st);

// FitSeparate: SeparateComponents (fit/separation.h), then DrawPlot.
void FitSeparate(State& st);
// mnuManualSeparate: the Manual Fit command, then FitSeparate.
void ManualSeparateCommand(State& st);
// mnuAutoSeparate: the Auto Fit command, then FitSeparate (not when Auto Fit
// found no data).
void AutoSeparateCommand(State& st);

}  // namespace zorvan
