// The one state object: the process-wide records, created once by each front
// end (and by each test) and passed by reference. No hidden globals.
#pragma once

#include <functional>

#include "app/forms_model.h"
#include "app/platform.h"
#include "numerics/run_control.h"
#include "params/curve_store.h"
#include "params/parameter_set.h"

namespace zorvan {

// How a front end follows and stops a long command (the desktop runs
// Simulate, the fits and the separations on a worker thread): every
// simulation reports its points done and stops at the cancel flag, a fit
// reports each iteration and stops between its simulations. Empty by
// default: the command runs to its end.
struct CommandProgress {
  RunControl run;
  std::function<void(int iteration, double leastSquare)> fitIteration;
};

struct State {
  explicit State(Platform& p) : platform(p) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  ParameterSet ps;
  CurveStore cs;
  WorkTables work;
  FormsModel forms;
  CommandProgress progress;
  Platform& platform;
};

}  // namespace zorvan
