// The simulation model's evaluations side by side: each lane is a program
// state of its own, on a thread of its own, that evaluates FitModel from a
// copy of the fit's parameter set and dialogs, so that the Jacobian's
// columns of a fit run at once with the results they have one after another.
// The lanes and their threads are made once for the process and serve one
// fit at a time; a fit that finds them busy evaluates one after another.
#pragma once

#include <memory>
#include <vector>

#include "fit/marquardt.h"

namespace zorvan {

struct State;

class FitLanes {
 public:
  // Lanes for the fit on st, at most `threads` of them (0: one per hardware
  // thread, at most 8).
  FitLanes(State& st, int threads);
  ~FitLanes();
  FitLanes(const FitLanes&) = delete;
  FitLanes& operator=(const FitLanes&) = delete;

  // FitModel at every q(k) into yc(k), each from a copy of st as it is now
  // (st itself is not touched); false when any evaluation failed or showed
  // a message, the lanes serve another fit, or there is one lane only. Lanes
  // that do not pay (a batch that takes most of the time its evaluations
  // would take one after another, as on a machine whose cores are all busy)
  // are given up after two such batches: Evaluate then returns false for the
  // rest of the fit.
  bool Evaluate(const std::vector<FitVector>& q, std::vector<FitCurve>& yc);

  class Pool;

 private:
  State& st_;
  int threads_ = 1;
  Pool* pool_ = nullptr;  // held for this fit, or none
  long fit_ = 0;          // this fit's number with the pool
  int slowBatches_ = 0;
};

// SimulationModel with evaluateAside on lanes when st.fitOptions.threads
// allows more than one.
ModelCurve LanedSimulationModel(State& st);

}  // namespace zorvan
