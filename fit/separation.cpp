// Peak separation: the component currents of the last simulation into curve
// slots 3 onward.
#include "fit/separation.h"

#include <string>

#include "app/plot.h"
#include "app/state.h"
#include "fit/fit_commands.h"

namespace zorvan {

void FitSeparate(State& st) {
  ParameterSet& ps = st.ps;
  ps.CurveCount = 2;
  const int nHet = AsInt(ps.NHet);
  const int n = AsInt(ps.NData);
  for (int r = 1; r <= nHet; ++r) {
    ps.CurveCount = ps.CurveCount + 1.0;
    const int slot = AsInt(ps.CurveCount);
    for (int i = 1; i <= n; ++i) st.cs.IData(i, slot) = st.work.CurveWork(i, r);
    st.cs.SetTag(slot, CurveTag{"component " + std::to_string(r), false, 1.0, ""});
  }
  DrawPlot(st);
}

void ManualSeparateCommand(State& st) {
  ManualFitCommand(st);
  FitSeparate(st);
}

void AutoSeparateCommand(State& st) {
  AutoFitCommand(st);
  FitSeparate(st);
}

}  // namespace zorvan
