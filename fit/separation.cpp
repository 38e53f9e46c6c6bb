// Peak separation: the component currents of the last simulation into curve
// slots 3 onward.
#include "fit/separation.h"

namespace zorvan {

void SeparateComponents(ParameterSet& ps, CurveStore& cs, const WorkTables& work) {
  cs.CurveCount = 2;
  const int nHet = AsInt(ps.NHet);
  const int n = AsInt(ps.NData);
  for (int r = 1; r <= nHet; ++r) {
    cs.CurveCount = cs.CurveCount + 1.0;
    const int slot = AsInt(cs.CurveCount);
    for (int i = 1; i <= n; ++i) cs.IData(i, slot) = work.CurveWork(i, r);
  }
}

}  // namespace zorvan
