// The curve store (one potential axis shared by five curve slots) and the
// simulators' work tables.
#pragma once

#include "params/core.h"

namespace zorvan {

struct CurveStore {
  Table<double, 0, kMaxPoints> EData{};                  // potentials, V
  Table2<double, 0, kMaxPoints, 0, kMaxCurves> IData{};  // IData(point, slot)
};

// Left behind by every simulation: per point one current column per electrode
// reaction (1..NHet), the total in TotalColumn = NHet + 1, column 7 for the
// catalytic contribution of the analytical mechanism 9; the surface
// concentrations per species (1..4), mol/L.
struct WorkTables {
  Table2<double, 0, kMaxPoints, 0, 7> CurveWork{};
  Table2<double, 0, kMaxPoints, 0, 4> SurfConc{};
  // True while the displayed curves are the conversion of this work table:
  // set by a completed simulation, cleared when an import, a transform or a
  // scaling writes the store. Converting the work table again (the plot
  // options' OK) is done only then, so it never overwrites an imported or
  // transformed curve with an older simulation.
  bool storeFromWork = false;
};

}  // namespace zorvan
