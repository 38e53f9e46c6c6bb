// The general digital engine: any reaction scheme (sim/scheme.h) with any
// number of species, on the grid, techniques, electrodes and accuracy
// settings of the catalogue's engine (sim/digital_engine.h).
#pragma once

#include <vector>

#include "numerics/run_control.h"
#include "params/core.h"
#include "params/curve_store.h"
#include "params/parameter_set.h"
#include "sim/scheme.h"

namespace zorvan {

// The grid of a run as it stood at its end (see DigitalRunInfo): box
// volumes in first box widths (1 .. N) and the normalised concentrations,
// conc[j * species + s] for nodes j = 0 .. N + 1.
struct SchemeRunInfo {
  int boxes = 0, subSteps = 0, species = 0;
  long solves = 0, retaken = 0;
  double dx = 0, dt = 0, cmax = 0;
  std::vector<double> volume, conc;
  // The bulk the run started from (mol/L), after pre-equilibration.
  std::vector<double> bulk;
};

// Simulates the potential program eData(1 .. NData) for the scheme with the
// technique, electrode, accuracy and experiment of the parameter set (its
// mechanism, species and reaction tables are not read). Writes the total
// current into work.CurveWork(p, 1) (reduction positive) and the surface
// concentrations of the first four species into work.SurfConc(p, k), mol/L.
// Failures as DigitalSimulate's (RuntimeError, SingularMatrixError).
//
// The scheme's numbers: electrode steps by Butler-Volmer kinetics with n,
// E0', ks and alpha; homogeneous steps at the rate kf prod(reactants) -
// kb prod(products), the concentrations in mol/L raised to their
// coefficients. Each step is fully implicit; a step of second or higher
// order is linearised about the state before it (by Newton's method when
// both its directions are, otherwise with its first species at the new
// state and the others at the old), and a step that carries a
// concentration below zero is solved again by damped Newton iterations of
// the full nonlinear equations. The grid is resolved for the first
// homogeneous step's rate, as in the catalogue's engine.
void SchemeSimulate(const ParameterSet& ps, const Scheme& scheme, const SchemeValues& values, double ru,
                    const Table<double, 0, kMaxPoints>& eData, WorkTables& work,
                    SchemeRunInfo* info = nullptr, const RunControl& control = {});

// The concentrations C (mol/L) brought to equilibrium by the homogeneous
// steps alone (an irreversible step runs to completion); what every step
// conserves is conserved. RuntimeError when no equilibrium is reached.
std::vector<double> EquilibrateBulk(const Scheme& scheme, const SchemeValues& values);

}  // namespace zorvan
