// A simulation as a value: an experiment in (sim/experiment.h), a result
// out. Simulate writes into nothing else; the application stores the result
// into its curves, a fit compares it with a measured curve, a script keeps it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "numerics/run_control.h"
#include "params/curve_store.h"
#include "params/parameter_set.h"
#include "sim/driver.h"
#include "sim/experiment.h"

namespace zorvan {

// The quantity a result shows on the Y axis, as named in the plot options'
// Y list.
enum class DisplayQuantity { Current, Resistance, Conductance, SurfaceConcentration };

struct SimulateOptions {
  DisplayQuantity quantity = DisplayQuantity::Current;
  // The electrode distance of the cell for the resistance and the
  // conductance, cm.
  double distance = 0.0;
  // A fit's evaluation: no noise is added.
  bool withoutNoise = false;
  // Progress and cancelling; a cancelled run raises RuntimeError(kCancelled).
  RunControl control;
  // When not empty, the description of an engine input that could not be
  // read (the application's uncompensated resistance field): the digital
  // engine does not run, the failure is its own ("CV Error: <description>!
  // Please try again by other initial values.") and the currents stay 0.
  std::string engineRefusal;
  // Hears each message of the diagnostics as the run reports it (they are
  // in the result too, which a run that raises does not return).
  std::function<void(const std::string& message)> report;
  // When given, asked first for every run of the catalogue mechanism's
  // digital engine (see SimulationOptions; not owned).
  DigitalRunSource* digitalRuns = nullptr;
};

// What a run tells besides its curve.
struct SimulationDiagnostics {
  // Failures after which the run went on, in order: the digital engine's
  // stop part-way ("CV Error: <description>! Please try again by other
  // initial values." or the singular-matrix message), with the points
  // computed before it kept.
  std::vector<std::string> messages;
  long retaken = 0;  // second-order steps of the digital engine solved again
  int boxes = 0;     // the digital grid's boxes (0 for the analytical simulator)
  int subSteps = 0;  // its sub-steps per point
  // The estimated relative error of the digital current in the finer
  // accuracy settings (the largest deviation from the converged current
  // relative to the largest current); -1 where there is none.
  double estimatedError = -1.0;
};

struct SimulationResult {
  Experiment experiment;           // the experiment simulated
  PotentialProgram program;        // the program run
  std::vector<double> potentials;  // V, per point (the program's)
  std::vector<double> times;       // s, per point (the program's)
  // The total current per point, A (reduction positive), with charging and
  // noise.
  std::vector<double> current;
  // The current of each electrode reaction per point, before charging and noise.
  std::vector<std::vector<double>> reactionCurrents;
  // The surface concentrations of each species per point, mol/L.
  std::vector<std::vector<double>> surfaceConcentrations;
  // The chosen display quantity: one curve, or one per species for the
  // surface concentrations.
  DisplayQuantity quantity = DisplayQuantity::Current;
  std::vector<std::vector<double>> display;
  // The extremes of the total current before noise (the plot's scale).
  double currentMax = 0.0, currentMin = 0.0;
  SimulationDiagnostics diagnostics;

  int size() const { return static_cast<int>(potentials.size()); }
};

// Simulates the experiment. A program the store cannot hold raises
// ProgramTooLong; an input no run can use is not checked here
// (CheckExperiment, sim/run_inputs.h, does that first); a zero temperature
// or an arithmetic failure of the analytical engine, the charging current,
// the noise or the display conversion raises RuntimeError. The digital
// engine's own failures do not raise: they go into the diagnostics and the
// run is completed with the points computed before them.
SimulationResult Simulate(const Experiment& x, const SimulateOptions& options = {});
// The same run on the caller's work tables, left as the run leaves them:
// per point the current of every electrode reaction, the total, the
// analytical catalytic column, the surface concentrations (an application
// keeps them with its curves; entries the run does not write keep theirs).
SimulationResult Simulate(const Experiment& x, const SimulateOptions& options, WorkTables& work);

// The potential program of a measured curve's own points (sim/driver.h),
// sampled by technique t one period apart.
PotentialProgram ProgramOfOwn(const OwnProgram& own, Technique t, double period);

// --- The bridge to the parameter set --------------------------------------
// The engines read a parameter set; these two translate. They are exact:
// ExperimentOf(LoadExperiment(x)) gives x back (up to the program, which a
// parameter set holds only as its classic settings).

// The experiment a loaded parameter set describes (ReadParameters has run);
// ru is the uncompensated resistance, which the parameter set does not hold.
Experiment ExperimentOf(const ParameterSet& ps, double ru = 0.0);

// Writes the experiment's inputs and what follows from them into ps: the
// selections, the counts of the mechanism, the settings, the derived drop
// and pulse times, the area, the volume, the angular velocity, F/RT and
// RT/F, the case code; nothing of the curve, plot or fit bookkeeping.
void LoadExperiment(const Experiment& x, ParameterSet& ps);

}  // namespace zorvan
