// The microdisc in two dimensions: diffusion in the axisymmetric space in
// front of a disc of radius r0 set in an insulating plane, for the finer
// accuracy settings. The classic setting keeps the sphere of the disc's
// radius with the disc's area.
#pragma once

#include "numerics/run_control.h"
#include "params/core.h"
#include "params/curve_store.h"
#include "params/parameter_set.h"
#include "sim/digital_engine.h"
#include "sim/profiles.h"

namespace zorvan {

// The parameter set's run takes the two-dimensional disc: the microdisc in a
// finer accuracy setting with a mechanism whose chemistry is first order (or
// absent). Mechanisms with second-order chemistry keep the one-dimensional
// model.
bool UsesDiscModel(const ParameterSet& ps);

// The caption of the model the digital engine runs for the microdisc of the
// parameter set.
const char* DiscModelCaption(const ParameterSet& ps);

// DigitalSimulate (on the explicit grid when given) for a parameter set of
// which UsesDiscModel holds: the same
// outputs (the currents of the electrode steps, and the surface
// concentrations averaged over the disc's area), errors and progress.
void DiscSimulate(const ParameterSet& ps, double ru, const Table<double, 0, kMaxPoints>& eData,
                  WorkTables& work, const AccuracyGrid* grid, DigitalRunInfo* info, const RunControl& control,
                  ProfileCapture* capture);

// The cells over the disc (in eta) of a grid of the finer kind: eight per
// step of the grid's box refinement (16 fine, 32 very fine).
int DiscCellsOverSurface(const AccuracyGrid& grid);

}  // namespace zorvan
