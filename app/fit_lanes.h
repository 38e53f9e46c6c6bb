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
#include "params/curve_store.h"
#include "params/parameter_set.h"
#include "sim/driver.h"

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

// The digital engine's runs of a fit's evaluations. Prepare takes the
// simulations of the evaluations the Jacobian is about to make in one pass
// of the engine's lanes (sim/digital_lanes.h); each evaluation, in order as
// before, then takes its engine run from there instead of running the
// engine (FitModel says which evaluation runs through Expect). Every other
// evaluation the lanes take runs as a pass of its own. The curves, the
// state and every message are those of the engine's own runs, to the last
// bit: a run is taken only when its inputs are those the lanes ran.
class FitEngineRuns : public DigitalRunSource {
 public:
  explicit FitEngineRuns(State& st);
  ~FitEngineRuns() override;
  FitEngineRuns(const FitEngineRuns&) = delete;
  FitEngineRuns& operator=(const FitEngineRuns&) = delete;

  // The evaluations at every q(k), side by side, ahead of them; true when
  // the lanes took any of them.
  bool Prepare(const std::vector<FitVector>& q);
  // The evaluation at q is the one that runs now (nullptr: none).
  void Expect(const FitVector* q) { expected_ = q; }

  bool Take(ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData, WorkTables& work,
            bool estimate, DigitalRunInfo* info, const RunControl& control) override;

  // Engine runs taken from a prepared pass.
  long FromPasses() const { return fromPasses_; }

  // One prepared evaluation's engine run.
  struct Entry;

 private:
  bool Serve(const Entry& entry, ParameterSet& ps, WorkTables& work, DigitalRunInfo* info,
             const RunControl& control);

  State& st_;
  int n_ = 0;  // the fitted parameters
  std::vector<std::unique_ptr<Entry>> entries_;
  std::unique_ptr<Entry> base_;
  const FitVector* expected_ = nullptr;
  bool useless_ = false;  // the fit's runs are not the lanes'
  long fromPasses_ = 0;
};

// The engine runs the fits of this thread took from prepared passes, in all.
long FitEngineRunsTaken();

// Sets st.fitRuns for one fit.
class FitEngineRunsScope {
 public:
  explicit FitEngineRunsScope(State& st);
  ~FitEngineRunsScope();
  FitEngineRunsScope(const FitEngineRunsScope&) = delete;
  FitEngineRunsScope& operator=(const FitEngineRunsScope&) = delete;
  FitEngineRuns& runs() { return runs_; }

 private:
  State& st_;
  FitEngineRuns* before_;
  FitEngineRuns runs_;
};

// SimulationModel with evaluateAside on lanes when st.fitOptions.threads
// allows more than one.
ModelCurve LanedSimulationModel(State& st);

}  // namespace zorvan
