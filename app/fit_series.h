// The global fit of a series: several measured curves in one least square,
// each simulated on its own potentials at its own scan rate, with the
// parameters shared by all curves or fitted per curve, and the double-layer
// capacitance, the uncompensated resistance and a linear baseline in the fit.
#pragma once

#include <string>
#include <vector>

#include "app/forms_model.h"

namespace zorvan {

struct State;
struct CurveRecord;

// The most curves one series fit takes (rows of the fit-set table).
inline constexpr int kMaxSeriesCurves = 10;

// The scan rate of a measured curve: from its times (median |ΔE| over the
// median Δt) where it has them, else from the scan rate its file's header
// gives, else `fallback` (the dialog's).
double SeriesScanRate(const CurveRecord& r, double fallback);

// The measured curves of the curve list in list order, the candidates of
// the fit set (at most kMaxSeriesCurves).
std::vector<const CurveRecord*> SeriesCandidates(const State& st);

// Writes the fit-set table of the Fit Series window: one row per candidate,
// its box captioned "file   N points" (ticked: in the fit) and its scan
// rate (V/s) in the field beside it, which the user may correct.
void RefreshFitSetTable(State& st);

// mnuFitSeries: refreshes the table and shows the Fit Series window.
void FitSeriesWindowCommand(State& st);

// The window's "Fit" button (cmdFitSeries): the ticked curves of the table
// fitted together. The parameters are those ticked in the experimental
// dialog's fit table with its bounds, and C dl, Ru, the baseline offset and
// slope ticked in this window with the bounds there; the names listed in
// txtPerCurve ("C(1) Cdl offset slope" by default) are fitted per curve,
// all others shared. The dialog's fit window applies to every curve. Prints
// the iteration lines, the report (shared and per-curve values with
// standard errors, correlations, each curve's rms residual) and adds each
// curve's fit and residuals to the curve list.
void FitSeriesCommand(State& st);

// Routes the window's clicks; false for an event it does not handle.
bool HandleFitSetEvent(State& st, Control& c, ControlEvent e);

}  // namespace zorvan
