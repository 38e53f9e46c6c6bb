// The simulation driver: potential program, engine call, totals, charging
// current, extremes, noise, and the displayed quantity.
#pragma once

namespace zorvan {

struct State;

// Simulate(FirstIndex, LastIndex, EData, IData): one simulated curve into the
// target slot. Failures are reported through the platform with the driver's or
// the engine's prefix; the function always returns normally.
void Simulate(State& st);
// Converts the last simulated result into the quantity chosen in ComboY.
void ComputeDisplayQuantity(State& st);
// ComputeDisplayQuantity, then DrawPlot.
void RecomputeAndPlot(State& st);

}  // namespace zorvan
