// The one state object: the process-wide records, created once by each front
// end (and by each test) and passed by reference. No hidden globals.
#pragma once

#include "app/forms_model.h"
#include "app/platform.h"
#include "app/plot.h"
#include "params/curve_store.h"
#include "params/parameter_set.h"

namespace zorvan {

struct State {
  explicit State(Platform& p) : platform(p) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  ParameterSet ps;
  CurveStore cs;
  WorkTables work;
  FormsModel forms;
  PlotZoom zoom;  // the plot window's zoom
  Platform& platform;
};

}  // namespace zorvan
