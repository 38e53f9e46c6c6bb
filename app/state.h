// The one state object: the process-wide records, created once by each front
// end (and by each test) and passed by reference. No hidden globals.
#pragma once

#include <string>

#include "analysis/peaks.h"
#include "app/curve_list.h"
#include "app/forms_model.h"
#include "app/platform.h"
#include "app/plot.h"
#include "fit/fit_report.h"
#include "fit/marquardt.h"
#include "numerics/run_control.h"
#include "params/curve_store.h"
#include "params/parameter_set.h"
#include "sim/experiment.h"
#include "sim/profiles.h"

namespace zorvan {

struct OwnProgram;
class FitEngineRuns;

// The fit's work record as the application keeps it from one fit to the
// next (zeros at program start; DataStdDev and ObjectiveCount empty until a
// fit sets them). Each fit command lends it to the iteration as a
// MarquardtWork (fit/marquardt.h) and keeps what the iteration leaves.
struct FitWorkKept {
  Table<double, 0, 20> TrialParams{};
  Table<double, 0, 20> StepVector{};
  double Lambda = 0.0;
  Num DataStdDev, ObjectiveCount;
};

// The record lent to the iteration, and what it leaves taken back.
inline MarquardtWork LendFitWork(const FitWorkKept& kept) {
  MarquardtWork w;
  w.trialParams = kept.TrialParams;
  w.stepVector = kept.StepVector;
  w.lambda = kept.Lambda;
  w.objectiveCount = kept.ObjectiveCount;
  w.dataStdDev = kept.DataStdDev;
  return w;
}
inline void KeepFitWork(FitWorkKept& kept, const MarquardtWork& w) {
  kept.TrialParams = w.trialParams;
  kept.StepVector = w.stepVector;
  kept.Lambda = w.lambda;
  if (!kept.ObjectiveCount.Empty() || w.objectiveCount != 0.0) kept.ObjectiveCount = w.objectiveCount;
}

struct State {
  explicit State(Platform& p) : platform(p) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  ParameterSet ps;
  // The experiment of the dialogs as the last ReadParameters built it: what
  // a command simulates and a fit varies.
  Experiment experiment;
  // Why its uncompensated resistance is 0 when the Ru field could not be
  // read (a number past the double range); empty otherwise.
  std::string ruRefusal;
  CurveStore cs;
  // What the last Find Peak found.
  PeakTable peaks;
  // The curves of their own the plot draws, and the steps Undo can take back.
  CurveList curves;
  CurveHistory curveHistory;
  WorkTables work;
  FormsModel forms;
  PlotState plot;  // limits, grid, overlap and line styles
  PlotZoom zoom;   // the plot window's zoom
  // How every simulation of a command tells its points done and learns of a
  // cancel (the desktop runs Simulate, the fits and the separations on a
  // worker thread); empty by default: the command runs to its end.
  RunControl simulationControl;
  Platform& platform;
  // The last Simulate was refused or failed: the curves shown are older than
  // the dialogs' values (the analyses say so). A successful Simulate, import
  // or opened session clears it.
  bool simulationRefused = false;

  // How Auto Fit tells its progress and learns of a cancel: a front end that
  // runs the command on a worker thread sets cancel and progress (the
  // iteration limit is the command's own).
  MarquardtOptions fitOptions;
  FitWorkKept fitWork;
  // While a fit command runs on a measured curve: the curve's own potential
  // program, which every simulation of the command then runs (not owned).
  const OwnProgram* fitProgram = nullptr;
  // While a fit runs: the digital engine's runs of its evaluations, taken
  // side by side where they can be (not owned).
  FitEngineRuns* fitRuns = nullptr;
  // The residual curve (measured - fitted) of the last Manual or Auto Fit on
  // its potentials (points = 0 before the first fit), and the last Auto
  // Fit's report.
  struct LastFit {
    int points = 0;
    Table<double, 0, kMaxPoints> e{}, residual{};
    FitReport report;
  } lastFit;
  // What the Profiles window and Export Profiles compute the last digital
  // run's concentration profiles from.
  ProfileSource profiles;
};

}  // namespace zorvan
