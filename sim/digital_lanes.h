// Several runs of the digital engine side by side: runs whose grids, box
// systems and potential programs are the same and whose values differ only
// where the electrode kinetics or the initial concentrations take them (the
// Jacobian's columns of a fit of E°', ks, α or a concentration) are taken
// in one pass, their concentrations stored lane by lane so that every
// box's arithmetic runs on all of them at once. Each lane performs the
// scalar operations of its run alone, in the same order, so its results are
// those of DigitalSimulate to the last bit.
#pragma once

#include <vector>

#include "numerics/run_control.h"
#include "params/core.h"
#include "params/curve_store.h"
#include "params/parameter_set.h"
#include "sim/digital_engine.h"

namespace zorvan {

// One run among those taken side by side: its inputs, as DigitalSimulate
// takes them, and where its results go.
struct DigitalLane {
  const ParameterSet* ps = nullptr;
  double ru = 0.0;
  const Table<double, 0, kMaxPoints>* eData = nullptr;
  // Receives CurveWork(p, r), r = 1 .. NHet, and SurfConc(p, k),
  // k = 1 .. MechSpecies, for p = 1 .. NData, as DigitalSimulate writes them.
  WorkTables* work = nullptr;
  // The run's grid as DigitalSimulate describes it.
  DigitalRunInfo info;
  // Set when the run was taken; a run that is not (one the lanes do not
  // take, or one that fails) is left for DigitalSimulate, which also gives
  // its failure.
  bool done = false;
  // The runs of the pass that took it (itself included).
  int passLanes = 0;
};

// Whether the lanes take a run of ps with resistance ru: the classic grid of
// a catalogue mechanism without second-order chemistry and without an ohmic
// drop, outside the two-dimensional microdisc.
bool LanesTake(const ParameterSet& ps, double ru);

// Takes every run of lanes that LanesTake, those that share their grid,
// systems and program in one pass each, and sets done for those taken. A
// raised cancel flag ends the pass with none of its runs taken.
void DigitalSimulateLanes(std::vector<DigitalLane>& lanes, const RunControl& control = {});

}  // namespace zorvan
